// Prints every name in Java sources that javac resolves to a variable,
// method or constructor declared in those same sources, for the member
// links check: one line per name,
//   <path> <line> <column> <name> <declaration path> <declaration line> <kind>
// the line from 1 and the column a char offset from 0 (a byte offset, the
// sources being read as ISO-8859-1) of the name's first char: for a member
// select `a.b`, of `b`; for a member reference `A::b`, of `b` (`new` for a
// constructor); `this` and `super` for a constructor's call. The
// declaration's line is that of its name. Kind is field, enum_constant,
// parameter, local, method or constructor. Names javac made up (trees whose
// text is not the name) and declarations it made up are left out.
//
// Usage: java MemberDump.java ROOT [javac option...] -- @LIST
// as XrefDump.java.

import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.IdentifierTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MemberReferenceTree;
import com.sun.source.tree.MemberSelectTree;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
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
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class MemberDump {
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
        System.err.println("MemberDump: " + units.size() + " files, " + errors + " errors");

        Trees trees = Trees.instance(task);
        PrintWriter out = new PrintWriter(new BufferedWriter(new OutputStreamWriter(System.out,
                StandardCharsets.UTF_8), 1 << 16));
        Declarations declarations = new Declarations(trees, root);
        for (int k = 0; k < units.size(); ++k) {
            new Names(paths.get(k), units.get(k), trees, declarations, out).scan(units.get(k), null);
        }
        out.flush();
    }

    /** Where each member of the sources is declared: "path line", or null outside them. */
    static class Declarations {
        private final Trees trees;
        private final Path root;
        private final Map<Element, String> known = new HashMap<>();
        private final Map<CompilationUnitTree, String> texts = new HashMap<>();

        Declarations(Trees trees, Path root) {
            this.trees = trees;
            this.root = root;
        }

        String of(Element element) {
            return known.computeIfAbsent(element, this::find);
        }

        private String find(Element element) {
            TreePath path = trees.getPath(element);
            if (path == null) return null;
            Tree leaf = path.getLeaf();
            if (!(leaf instanceof VariableTree) && !(leaf instanceof MethodTree)) return null;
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
            int at = ((JCTree) leaf).pos;
            // An annotated enum constant's tree starts at its annotations:
            // its name is the first word after them.
            if (leaf instanceof VariableTree variable && at >= 0
                    && !variable.getModifiers().getAnnotations().isEmpty()
                    && !text.startsWith(variable.getName().toString(), at)) {
                long end = trees.getSourcePositions().getEndPosition(unit, variable.getModifiers());
                if (end >= 0) {
                    at = (int) end;
                    while (at < text.length() && Character.isWhitespace(text.charAt(at))) ++at;
                }
            }
            // A constructor's name is its class's; an implicit one has none here.
            String name = element.getKind() == javax.lang.model.element.ElementKind.CONSTRUCTOR
                    ? element.getEnclosingElement().getSimpleName().toString()
                    : element.getSimpleName().toString();
            if (at < 0 || name.isEmpty() || !text.startsWith(name, at)) return null;
            if (at > 0 && Character.isJavaIdentifierPart(text.charAt(at - 1))) return null;
            return root.relativize(file) + " " + unit.getLineMap().getLineNumber(at);
        }
    }

    /** Visits the names of one unit; prints those that resolve to the sources' members. */
    static class Names extends TreePathScanner<Void, Void> {
        private final String path;
        private final CompilationUnitTree unit;
        private final Trees trees;
        private final SourcePositions positions;
        private final Declarations declarations;
        private final PrintWriter out;
        private final LineMap lines;
        private final String text;
        /** Offsets already printed: javac shares some trees between two places. */
        private final java.util.Set<Long> printed = new java.util.HashSet<>();

        Names(String path, CompilationUnitTree unit, Trees trees, Declarations declarations,
                PrintWriter out) throws IOException {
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
            report(tree.getName().toString(), positions.getStartPosition(unit, tree));
            return super.visitIdentifier(tree, unused);
        }

        @Override
        public Void visitMemberSelect(MemberSelectTree tree, Void unused) {
            String name = tree.getIdentifier().toString();
            long end = positions.getEndPosition(unit, tree);
            report(name, end < 0 ? -1 : end - name.length());
            return super.visitMemberSelect(tree, unused);
        }

        @Override
        public Void visitMemberReference(MemberReferenceTree tree, Void unused) {
            String name = tree.getName().toString();
            if (name.equals("<init>")) name = "new";
            long end = positions.getEndPosition(unit, tree);
            report(name, end < 0 ? -1 : end - name.length());
            return super.visitMemberReference(tree, unused);
        }

        private void report(String name, long at) {
            if (at < 0 || !text.startsWith(name, (int) at)) return;
            Element element = trees.getElement(getCurrentPath());
            if (element == null) return;
            String kind = switch (element.getKind()) {
                case FIELD -> "field";
                case ENUM_CONSTANT -> "enum_constant";
                case PARAMETER, EXCEPTION_PARAMETER -> "parameter";
                case LOCAL_VARIABLE, RESOURCE_VARIABLE, BINDING_VARIABLE -> "local";
                case METHOD -> "method";
                case CONSTRUCTOR -> "constructor";
                default -> null;
            };
            if (kind == null) return;
            String declaration = declarations.of(element);
            if (declaration == null || !printed.add(at)) return;
            long line = lines.getLineNumber(at);
            long column = at - lines.getStartPosition(line);
            out.println(path + " " + line + " " + column + " " + name + " " + declaration + " "
                    + kind);
        }
    }
}
