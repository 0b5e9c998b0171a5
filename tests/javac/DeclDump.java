// Prints the top-level and member types that javac's parser declares in Java
// sources, for the declarations check: one line per type, in the order of
// the sources and, within one, of the parse (outer before inner, in source
// order),
//   <path> <line> <simple name> <kind> <qualified name>
// kind one of class, interface, enum, record, annotation; the line is the
// line of the type's name; the qualified name is the package, then the
// enclosing types, joined by '.'. Local and anonymous classes, and types
// declared inside them, are left out. A file in which javac reports an error
// gets a line "<path> ERROR <reason>".
//
// With --all first on the command line: for each file its package
// ("<path> package <name>"), its imports ("<path> import <line> [static]
// <name>") and every named type, local ones included:
//   <path> type <line>-<end line> <name> <kind> <enclosing> <local|member> <type parameters>
//        <supertypes> <permitted>
// the end line that of the body's closing brace; enclosing the innermost
// named type around it as <name>@<line>, or '-'; lists joined by ',' or '-' when empty; supertypes the extends then the
// implements list, each without type arguments or annotations.
//
// With --members first: for each file the members of its named types that
// are not local, in the order of their names in the source:
//   <path> member <owner's qualified name> <kind> <name> <line>:<column> <static|-> <private|->
//        <type|-> <(parameter types)|->
// kind one of field, enum_constant, record_component, method, constructor;
// the column the name's offset in its line, from 0; static as written, or
// implicit for an enum constant and an interface's field; types as written,
// dotted, without type arguments or annotations, dimensions kept and a
// varargs parameter's ending in "..."; the parameters for a method or
// constructor only (a compact constructor's: its record's components).
//
// Sources are read as ISO-8859-1, so a char offset is a byte offset. The
// files are named on the command line, or one per line in a file named
// after '@'. Run with the tree package opened to it:
//   java --add-exports=jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.code=ALL-UNNAMED DeclDump.java FILE...

import com.sun.source.tree.AnnotatedTypeTree;
import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.ImportTree;
import com.sun.source.tree.ArrayTypeTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.VariableTree;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.ParameterizedTypeTree;
import com.sun.source.tree.TypeParameterTree;
import com.sun.source.tree.Tree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.Trees;
import com.sun.source.util.TreeScanner;
import com.sun.tools.javac.code.Flags;
import com.sun.tools.javac.tree.JCTree;
import java.io.BufferedWriter;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Deque;
import java.util.List;
import javax.lang.model.element.Modifier;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class DeclDump {
    /** Sources parsed by one task: bounds the memory the trees hold. */
    private static final int BATCH = 400;

    public static void main(String[] args) throws IOException {
        List<String> paths = new ArrayList<>();
        boolean all = args.length > 0 && args[0].equals("--all");
        boolean members = args.length > 0 && args[0].equals("--members");
        for (String arg : all || members ? Arrays.copyOfRange(args, 1, args.length) : args) {
            if (arg.startsWith("@")) {
                paths.addAll(Files.readAllLines(Path.of(arg.substring(1))));
            } else if (!arg.isEmpty()) {
                paths.add(arg);
            }
        }
        paths.removeIf(String::isEmpty);

        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        StandardJavaFileManager files =
                compiler.getStandardFileManager(null, null, StandardCharsets.ISO_8859_1);
        PrintWriter out = new PrintWriter(new BufferedWriter(new OutputStreamWriter(System.out,
                StandardCharsets.UTF_8), 1 << 16));
        for (int first = 0; first < paths.size(); first += BATCH) {
            List<String> batch = paths.subList(first, Math.min(paths.size(), first + BATCH));
            DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
            JavacTask task = (JavacTask) compiler.getTask(null, files, diagnostics,
                    List.of("-encoding", "ISO-8859-1", "-proc:none"), null,
                    files.getJavaFileObjectsFromStrings(batch));
            SourcePositions positions = Trees.instance(task).getSourcePositions();
            List<CompilationUnitTree> units = new ArrayList<>();
            for (CompilationUnitTree unit : task.parse()) units.add(unit);
            for (int k = 0; k < units.size(); ++k) {
                String path = batch.get(k);
                CompilationUnitTree unit = units.get(k);
                String error = errorOf(diagnostics, unit.getSourceFile());
                if (error != null) {
                    out.println(path + " ERROR " + error);
                    continue;
                }
                String text = unit.getSourceFile().getCharContent(true).toString();
                String pkg = unit.getPackageName() == null ? "" : unit.getPackageName().toString();
                if (all) {
                    if (!pkg.isEmpty()) out.println(path + " package " + pkg);
                    for (ImportTree i : unit.getImports()) {
                        long line = unit.getLineMap().getLineNumber(
                                positions.getStartPosition(unit, i));
                        out.println(path + " import " + line + (i.isStatic() ? " static " : " ")
                                + i.getQualifiedIdentifier());
                    }
                }
                Types types = new Types(path, text, unit, positions, pkg, all, out);
                types.members = members ? new ArrayList<>() : null;
                types.scan(unit, null);
                if (members) {
                    types.members.sort((a, b) -> Long.compare(a.position, b.position));
                    for (Member m : types.members) out.println(m.line);
                }
            }
        }
        out.flush();
    }

    private static String errorOf(DiagnosticCollector<JavaFileObject> diagnostics,
            JavaFileObject file) {
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
            if (d.getKind() == Diagnostic.Kind.ERROR && file.equals(d.getSource())) {
                return d.getLineNumber() + ": " + d.getMessage(null).replace('\n', ' ');
            }
        }
        return null;
    }

    /** A member's line of output, by the position of its name. */
    record Member(long position, String line) {}

    /** Visits the classes of one unit; prints the named, non-local ones. */
    static class Types extends TreeScanner<Void, Void> {
        private final String path;
        private final String text;
        private final LineMap lines;
        private final PrintWriter out;
        private final boolean all;
        private final CompilationUnitTree unit;
        private final SourcePositions positions;
        /** The innermost named type around the visit, as name@line, or "-". */
        private String around = "-";
        /** The qualified names of the enclosing types; null inside a local one. */
        private final Deque<String> enclosing = new ArrayDeque<>();
        /** Depth of method bodies, initializers and anonymous bodies around the visit. */
        private int localDepth = 0;
        /** With --members, the members of the unit's types, else null. */
        List<Member> members;

        Types(String path, String text, CompilationUnitTree unit, SourcePositions positions,
                String pkg, boolean all, PrintWriter out) {
            this.all = all;
            this.unit = unit;
            this.positions = positions;
            LineMap lines = unit.getLineMap();
            this.path = path;
            this.text = text;
            this.lines = lines;
            this.out = out;
            enclosing.push(pkg);
        }

        @Override
        public Void visitClass(ClassTree tree, Void unused) {
            // The members of a class are its own scope: a local class's
            // members are local too, a member class's are not.
            boolean local = localDepth > 0;
            boolean named = !tree.getSimpleName().toString().isEmpty();
            String qualified = null;
            String savedAround = around;
            if (!local) {
                String outer = enclosing.peek();
                qualified = (outer.isEmpty() ? "" : outer + ".") + tree.getSimpleName();
            }
            if (named) {
                long line = lines.getLineNumber(namePosition(tree));
                if (members != null) {
                    if (!local) listMembers(tree, qualified);
                } else if (all) {
                    List<String> parameters = new ArrayList<>();
                    for (TypeParameterTree p : tree.getTypeParameters()) {
                        parameters.add(p.getName().toString());
                    }
                    List<Tree> supertypes = new ArrayList<>();
                    if (tree.getExtendsClause() != null) supertypes.add(tree.getExtendsClause());
                    supertypes.addAll(tree.getImplementsClause());
                    long end = lines.getLineNumber(positions.getEndPosition(unit, tree) - 1);
                    out.println(path + " type " + line + "-" + end + " " + tree.getSimpleName() + " "
                            + kindOf(tree.getKind()) + " " + around + " "
                            + (local ? "local" : "member") + " " + joined(parameters) + " "
                            + names(supertypes) + " " + names(tree.getPermitsClause()));
                } else if (!local) {
                    out.println(path + " " + line + " " + tree.getSimpleName() + " "
                            + kindOf(tree.getKind()) + " " + qualified);
                }
                around = tree.getSimpleName() + "@" + line;
            }
            enclosing.push(local ? "" : qualified);
            int saved = localDepth;
            localDepth = local ? 1 : 0;
            for (Tree member : tree.getMembers()) {
                // Fields, methods and member types: a member's own body
                // (method, initializer, field initializer) is local ground.
                if (member instanceof ClassTree) {
                    scan(member, null);
                } else {
                    ++localDepth;
                    scan(member, null);
                    --localDepth;
                }
            }
            localDepth = saved;
            enclosing.pop();
            around = savedAround;
            return null;
        }

        private void listMembers(ClassTree type, String owner) {
            boolean inInterface = type.getKind() == Tree.Kind.INTERFACE
                    || type.getKind() == Tree.Kind.ANNOTATION_TYPE;
            List<String> components = new ArrayList<>();
            for (Tree member : type.getMembers()) {
                if (member instanceof VariableTree) {
                    VariableTree variable = (VariableTree) member;
                    long flags = ((JCTree.JCVariableDecl) variable).mods.flags;
                    String kind = (flags & Flags.ENUM) != 0 ? "enum_constant"
                            : (flags & Flags.RECORD) != 0 ? "record_component" : "field";
                    boolean isStatic = variable.getModifiers().getFlags().contains(Modifier.STATIC)
                            || kind.equals("enum_constant") || (inInterface && kind.equals("field"));
                    boolean isPrivate = !kind.equals("record_component")
                            && variable.getModifiers().getFlags().contains(Modifier.PRIVATE);
                    // An enum constant's tree starts at its annotations; its type, at its name.
                    int at = kind.equals("enum_constant") ? ((JCTree) variable.getType()).pos
                            : ((JCTree) variable).pos;
                    String valueType = kind.equals("enum_constant") ? "-" : typeOf(variable);
                    if (kind.equals("record_component")) components.add(valueType);
                    add(owner, kind, variable.getName().toString(), at, isStatic, isPrivate,
                            valueType, "-");
                } else if (member instanceof MethodTree) {
                    MethodTree method = (MethodTree) member;
                    long flags = ((JCTree.JCMethodDecl) method).mods.flags;
                    boolean constructor = method.getName().contentEquals("<init>");
                    List<String> parameters = new ArrayList<>();
                    if ((flags & Flags.COMPACT_RECORD_CONSTRUCTOR) != 0) {
                        parameters.addAll(components);
                    } else {
                        for (VariableTree p : method.getParameters()) parameters.add(typeOf(p));
                    }
                    add(owner, constructor ? "constructor" : "method",
                            constructor ? type.getSimpleName().toString()
                                    : method.getName().toString(),
                            ((JCTree) method).pos,
                            method.getModifiers().getFlags().contains(Modifier.STATIC),
                            method.getModifiers().getFlags().contains(Modifier.PRIVATE),
                            constructor ? "-" : nameOf(method.getReturnType()),
                            "(" + String.join(",", parameters) + ")");
                }
            }
        }

        private void add(String owner, String kind, String name, int at, boolean isStatic,
                boolean isPrivate, String valueType, String parameters) {
            StringBuilder found = new StringBuilder();
            identifierEnd(at, found);
            if (!found.toString().equals(name)) {
                throw new IllegalStateException(path + ": no name " + name + " at " + at);
            }
            long line = lines.getLineNumber(at);
            long column = at - lines.getStartPosition(line);
            members.add(new Member(at, path + " member " + owner + " " + kind + " " + name + " "
                    + line + ":" + column + " " + (isStatic ? "static" : "-") + " "
                    + (isPrivate ? "private" : "-") + " " + valueType + " " + parameters));
        }

        /** A variable's type as written; a varargs parameter's ends in "...". */
        private static String typeOf(VariableTree variable) {
            String type = nameOf(variable.getType());
            if ((((JCTree.JCVariableDecl) variable).mods.flags & Flags.VARARGS) != 0
                    && type.endsWith("[]")) {
                type = type.substring(0, type.length() - 2) + "...";
            }
            return type;
        }

        private static String joined(List<String> words) {
            return words.isEmpty() ? "-" : String.join(",", words);
        }

        /** A type's dotted name, its type arguments and annotations left out. */
        private static String nameOf(Tree type) {
            if (type instanceof ParameterizedTypeTree) {
                return nameOf(((ParameterizedTypeTree) type).getType());
            } else if (type instanceof AnnotatedTypeTree) {
                return nameOf(((AnnotatedTypeTree) type).getUnderlyingType());
            } else if (type instanceof ArrayTypeTree) {
                return nameOf(((ArrayTypeTree) type).getType()) + "[]";
            } else if (type instanceof MemberSelectTree) {
                MemberSelectTree select = (MemberSelectTree) type;
                return nameOf(select.getExpression()) + "." + select.getIdentifier();
            }
            return type.toString();
        }

        /** Type names as written, without type arguments or annotations. */
        private static String names(List<? extends Tree> types) {
            List<String> words = new ArrayList<>();
            for (Tree type : types) words.add(nameOf(type));
            return joined(words);
        }

        private static String kindOf(Tree.Kind kind) {
            switch (kind) {
                case CLASS: return "class";
                case INTERFACE: return "interface";
                case ENUM: return "enum";
                case RECORD: return "record";
                case ANNOTATION_TYPE: return "annotation";
                default: throw new IllegalStateException("kind " + kind);
            }
        }

        /**
         * The end of the identifier at {@code at}, each Unicode escape in it
         * read as the character it stands for; its characters into {@code out}.
         */
        private int identifierEnd(int at, StringBuilder out) {
            for (;;) {
                int c, next;
                if (text.startsWith("\\u", at)) {
                    int digits = at + 1;
                    while (digits < text.length() && text.charAt(digits) == 'u') ++digits;
                    if (digits + 4 > text.length()) return at;
                    try {
                        c = Integer.parseUnsignedInt(text.substring(digits, digits + 4), 16);
                    } catch (NumberFormatException e) {
                        return at;
                    }
                    next = digits + 4;
                } else if (at < text.length()) {
                    c = text.charAt(at);
                    next = at + 1;
                } else {
                    return at;
                }
                if (!Character.isJavaIdentifierPart(c)) return at;
                out.append((char) c);
                at = next;
            }
        }

        /**
         * The position of the type's name: javac's tree position is its
         * keyword (class, interface, enum, record; interface of @interface),
         * the name is the first identifier after it past blanks and comments.
         */
        private int namePosition(ClassTree tree) {
            int at = identifierEnd(((JCTree) tree).pos, new StringBuilder());
            for (;;) {
                if (at < text.length() && Character.isWhitespace(text.charAt(at))) {
                    ++at;
                } else if (text.startsWith("//", at)) {
                    while (at < text.length() && text.charAt(at) != '\n' && text.charAt(at) != '\r') ++at;
                } else if (text.startsWith("/*", at)) {
                    int end = text.indexOf("*/", at + 2);
                    at = end < 0 ? text.length() : end + 2;
                } else {
                    break;
                }
            }
            String name = tree.getSimpleName().toString();
            StringBuilder found = new StringBuilder();
            identifierEnd(at, found);
            if (!found.toString().equals(name)) {
                throw new IllegalStateException(path + ": no name " + name + " at " + at);
            }
            return at;
        }
    }
}
