// Prints every name in Java sources that javac resolves to a type declared
// in those same sources, for the links check: one line per name,
//   <path> <line> <column> <name> <declaration path> <declaration line> <place>
// the line from 1 and the column a char offset from 0 (a byte offset, the
// sources being read as ISO-8859-1) of the name's first char: for a member
// select `a.B`, of `B`; the declaration's line is the line of the type's
// name; place is the kind of the tree around the name (variable, extends,
// new_class, member_select, import, ...). Names javac made up (trees of its
// own whose text is not the name) are left out.
//
// Usage: java XrefDump.java ROOT [javac option...] -- @LIST
// ROOT the folder the paths in LIST are below (they are printed as in
// LIST); options go to javac as given (--patch-module, --source-path, ...).
// Errors javac reports go to standard error with their count; what resolves
// despite them is still printed. Status 0 unless javac could not run.

import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.IdentifierTree;
import com.sun.source.tree.ImportTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.Tree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
import com.sun.source.util.Trees;
import com.sun.tools.javac.tree.JCTree;
import java.io.BufferedWriter;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import javax.lang.model.element.Element;
import javax.lang.model.element.TypeElement;
import javax.lang.model.util.Elements;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class XrefDump {
    public static void main(String[] args) throws IOException {
        Path root = Path.of(args[0]).toAbsolutePath().normalize();
        List<String> options = new ArrayList<>(List.of("-encoding", "ISO-8859-1", "-proc:none",
                "-implicit:none", "-XDshould-stop.ifError=FLOW", "-Xmaxerrs", "100000"));
        List<String> paths = new ArrayList<>();
        boolean files = false;
        for (int k = 1; k < args.length; ++k) {
            if (!files && args[k].equals("--")) {
                files = true;
            } else if (!files) {
                options.add(args[k]);
            } else if (args[k].startsWith("@")) {
                paths.addAll(Files.readAllLines(Path.of(args[k].substring(1))));
            } else {
                paths.add(args[k]);
            }
        }
        paths.removeIf(String::isEmpty);

        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        StandardJavaFileManager fileManager =
                compiler.getStandardFileManager(null, null, StandardCharsets.ISO_8859_1);
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        List<String> absolute = new ArrayList<>();
        for (String path : paths) absolute.add(root.resolve(path).toString());
        JavacTask task = (JavacTask) compiler.getTask(null, fileManager, diagnostics, options,
                null, fileManager.getJavaFileObjectsFromStrings(absolute));
        List<CompilationUnitTree> units = new ArrayList<>();
        for (CompilationUnitTree unit : task.parse()) units.add(unit);
        task.analyze();

        int errors = 0;
        for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
            if (d.getKind() != Diagnostic.Kind.ERROR) continue;
            if (++errors <= 20) {
                System.err.println((d.getSource() == null ? "-" : d.getSource().getName()) + ":"
                        + d.getLineNumber() + ": " + d.getMessage(null).replace('\n', ' '));
            }
        }
        System.err.println("XrefDump: " + units.size() + " files, " + errors + " errors");

        Trees trees = Trees.instance(task);
        PrintWriter out = new PrintWriter(new BufferedWriter(new OutputStreamWriter(System.out,
                StandardCharsets.UTF_8), 1 << 16));
        Declarations declarations = new Declarations(trees, root);
        for (int k = 0; k < units.size(); ++k) {
            new Names(paths.get(k), units.get(k), trees, task.getElements(), declarations, out).scan(units.get(k), null);
        }
        out.flush();
    }

    /** Where each type of the sources is declared: "path line", or null outside them. */
    static class Declarations {
        private final Trees trees;
        private final Path root;
        private final Map<Element, String> known = new HashMap<>();
        private final Map<CompilationUnitTree, String> texts = new HashMap<>();

        Declarations(Trees trees, Path root) {
            this.trees = trees;
            this.root = root;
        }

        String of(TypeElement type) {
            return known.computeIfAbsent(type, this::find);
        }

        private String find(Element type) {
            TreePath path = trees.getPath(type);
            if (path == null || !(path.getLeaf() instanceof ClassTree)) return null;
            CompilationUnitTree unit = path.getCompilationUnit();
            Path file = Path.of(unit.getSourceFile().toUri()).normalize();
            if (!file.startsWith(root)) return null;
            String text = texts.computeIfAbsent(unit, u -> {
                try {
                    return u.getSourceFile().getCharContent(true).toString();
                } catch (IOException e) {
                    throw new RuntimeException(e);
                }
            });
            int at = namePosition((ClassTree) path.getLeaf(), text);
            if (at < 0) return null;
            return root.relativize(file) + " " + unit.getLineMap().getLineNumber(at);
        }

        /** The type's name: the first identifier after javac's position (its keyword). */
        private static int namePosition(ClassTree tree, String text) {
            int at = skipBlanks(text, identifierEnd(text, ((JCTree) tree).pos, new StringBuilder()));
            return isName(text, at, tree.getSimpleName().toString()) ? at : -1;
        }
    }

    /** Past blanks and comments from {@code at}. */
    static int skipBlanks(String text, int at) {
        for (;;) {
            if (at < text.length() && Character.isWhitespace(text.charAt(at))) {
                ++at;
            } else if (text.startsWith("//", at)) {
                while (at < text.length() && text.charAt(at) != '\n' && text.charAt(at) != '\r') ++at;
            } else if (text.startsWith("/*", at)) {
                int end = text.indexOf("*/", at + 2);
                at = end < 0 ? text.length() : end + 2;
            } else {
                return at;
            }
        }
    }

    /**
     * The end of the identifier at {@code at}, each Unicode escape in it
     * read as the character it stands for; its characters into {@code out}.
     */
    static int identifierEnd(String text, int at, StringBuilder out) {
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

    /** Whether the identifier at {@code at}, escapes read, is {@code name}. */
    static boolean isName(String text, int at, String name) {
        if (text.startsWith(name, at)) return true;
        StringBuilder found = new StringBuilder();
        identifierEnd(text, at, found);
        return found.toString().equals(name);
    }

    /** Visits the names of one unit; prints those that resolve to the sources' types. */
    static class Names extends TreePathScanner<Void, Void> {
        private final String path;
        private final CompilationUnitTree unit;
        private final Trees trees;
        private final Elements elements;
        private final SourcePositions positions;
        private final Declarations declarations;
        private final PrintWriter out;
        private final LineMap lines;
        private final String text;
        /** Offsets already printed: javac shares some trees between two places. */
        private final java.util.Set<Long> printed = new java.util.HashSet<>();

        Names(String path, CompilationUnitTree unit, Trees trees, Elements elements,
                Declarations declarations, PrintWriter out) throws IOException {
            this.elements = elements;
            this.path = path;
            this.unit = unit;
            this.trees = trees;
            this.positions = trees.getSourcePositions();
            this.declarations = declarations;
            this.out = out;
            this.lines = unit.getLineMap();
            this.text = unit.getSourceFile().getCharContent(true).toString();
        }

        @Override
        public Void visitIdentifier(IdentifierTree tree, Void unused) {
            report(tree, tree.getName().toString(), positions.getStartPosition(unit, tree));
            return super.visitIdentifier(tree, unused);
        }

        @Override
        public Void visitMemberSelect(MemberSelectTree tree, Void unused) {
            String name = tree.getIdentifier().toString();
            long end = positions.getEndPosition(unit, tree);
            long at = end < 0 ? -1 : end - name.length();
            if (at >= 0 && !text.startsWith(name, (int) at)) {
                // Written with an escape: the name after the '.'.
                long dot = skipBlanks(text, (int) positions.getEndPosition(unit, tree.getExpression()));
                at = dot < text.length() && text.charAt((int) dot) == '.' ? skipBlanks(text, (int) dot + 1) : -1;
            }
            report(tree, name, at);
            return super.visitMemberSelect(tree, unused);
        }

        private void report(Tree tree, String name, long at) {
            if (at < 0 || !isName(text, (int) at, name)) return;
            Element element = trees.getElement(getCurrentPath());
            if (element == null && tree instanceof MemberSelectTree
                    && getCurrentPath().getParentPath().getLeaf() instanceof ImportTree) {
                element = staticallyImportedType((MemberSelectTree) tree);
            }
            if (!(element instanceof TypeElement)) return;
            String declaration = declarations.of((TypeElement) element);
            if (declaration == null || !printed.add(at)) return;
            long line = lines.getLineNumber(at);
            long column = at - lines.getStartPosition(line);
            out.println(path + " " + line + " " + column + " " + name + " " + declaration + " "
                    + place(getCurrentPath(), tree));
        }

        /**
         * The member type a static import names: javac leaves the last name
         * of `import static a.B.name;` without an element, since it may name
         * fields and methods as well.
         */
        private Element staticallyImportedType(MemberSelectTree tree) {
            Element owner = trees.getElement(new TreePath(getCurrentPath(), tree.getExpression()));
            if (!(owner instanceof TypeElement)) return null;
            for (Element member : elements.getAllMembers((TypeElement) owner)) {
                if (member instanceof TypeElement
                        && member.getSimpleName().contentEquals(tree.getIdentifier())) {
                    return member;
                }
            }
            return null;
        }

        /** The kind of tree the name is part of, past the selects and type arguments of its type. */
        private static String place(TreePath path, Tree tree) {
            TreePath parent = path.getParentPath();
            if (parent == null) return "-";
            Tree up = parent.getLeaf();
            if (up instanceof MemberSelectTree && ((MemberSelectTree) up).getExpression() == tree) {
                return "qualifier";
            }
            if (up instanceof ClassTree) {
                ClassTree c = (ClassTree) up;
                if (c.getExtendsClause() == tree) return "extends";
                if (c.getImplementsClause().contains(tree)) return "implements";
                if (c.getPermitsClause().contains(tree)) return "permits";
            }
            return up.getKind().toString().toLowerCase();
        }
    }
}
