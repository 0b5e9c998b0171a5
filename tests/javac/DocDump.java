// Prints the references of doc comments that javadoc resolves to a type,
// field, enum constant, method or constructor declared in the sources, for
// the doc links check: DocTrees.getElement of each reference of a
// {@link}, {@linkplain}, @see, @throws and @exception tag of every doc
// comment javac attaches to a declaration. One line per name:
//   <path> <line> <column> <name> <declaration path> <declaration line> <kind>
// the line from 1 and the column a char offset from 0 (a byte offset, the
// sources being read as ISO-8859-1) of the name's first char: a member's
// name after '#' (or before its '('), a type's the last part of the
// qualifier, and each earlier part that resolves to a type, as a reference
// of its own, too. The declaration's line is that of its name; the kind is
// type, field, enum_constant, method or constructor.
//
// Usage: java DocDump.java ROOT [javac option...] -- @LIST
// as XrefDump.java.

import com.sun.source.doctree.DocCommentTree;
import com.sun.source.doctree.DocTree;
import com.sun.source.doctree.ReferenceTree;
import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.LineMap;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.DocSourcePositions;
import com.sun.source.util.DocTreePath;
import com.sun.source.util.DocTreePathScanner;
import com.sun.source.util.DocTrees;
import com.sun.source.util.JavacTask;
import com.sun.source.util.TreePath;
import com.sun.source.util.TreePathScanner;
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
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import javax.lang.model.element.Element;
import javax.lang.model.element.ElementKind;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class DocDump {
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
        System.err.println("DocDump: " + units.size() + " files, " + errors + " errors");

        DocTrees trees = DocTrees.instance(task);
        PrintWriter out = new PrintWriter(new BufferedWriter(new OutputStreamWriter(System.out,
                StandardCharsets.UTF_8), 1 << 16));
        Declarations declarations = new Declarations(trees, root);
        for (int k = 0; k < units.size(); ++k) {
            new Comments(paths.get(k), units.get(k), trees, declarations, out).scan(units.get(k), null);
        }
        out.flush();
    }

    static String text(CompilationUnitTree unit) {
        try {
            return unit.getSourceFile().getCharContent(true).toString();
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }

    /** Where each type and member of the sources is declared: "path line", or null. */
    static class Declarations {
        private final DocTrees trees;
        private final Path root;
        private final Map<Element, String> known = new HashMap<>();
        private final Map<CompilationUnitTree, String> texts = new HashMap<>();

        Declarations(DocTrees trees, Path root) {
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
            if (!(leaf instanceof VariableTree) && !(leaf instanceof MethodTree)
                    && !(leaf instanceof ClassTree)) {
                return null;
            }
            CompilationUnitTree unit = path.getCompilationUnit();
            Path file = Path.of(unit.getSourceFile().toUri()).normalize();
            if (!file.startsWith(root)) return null;
            String text = texts.computeIfAbsent(unit, DocDump::text);
            int at = ((JCTree) leaf).pos;
            String name = element.getKind() == ElementKind.CONSTRUCTOR
                    ? element.getEnclosingElement().getSimpleName().toString()
                    : element.getSimpleName().toString();
            if (leaf instanceof ClassTree) {
                // javac's position is its keyword's: the name follows.
                while (at >= 0 && at < text.length() && Character.isJavaIdentifierPart(text.charAt(at))) ++at;
                while (at >= 0 && at < text.length() && Character.isWhitespace(text.charAt(at))) ++at;
            }
            if (at < 0 || name.isEmpty() || !text.startsWith(name, at)) return null;
            if (at > 0 && Character.isJavaIdentifierPart(text.charAt(at - 1))) return null;
            return root.relativize(file) + " " + unit.getLineMap().getLineNumber(at);
        }
    }

    /** Visits the declarations of one unit and the references of their doc comments. */
    static class Comments extends TreePathScanner<Void, Void> {
        private final String path;
        private final CompilationUnitTree unit;
        private final DocTrees trees;
        private final DocSourcePositions positions;
        private final Declarations declarations;
        private final PrintWriter out;
        private final LineMap lines;
        private final String text;
        private final Set<DocCommentTree> seen = new HashSet<>();
        private final Set<Long> printed = new HashSet<>();

        Comments(String path, CompilationUnitTree unit, DocTrees trees, Declarations declarations,
                PrintWriter out) {
            this.path = path;
            this.unit = unit;
            this.trees = trees;
            this.positions = trees.getSourcePositions();
            this.declarations = declarations;
            this.out = out;
            this.lines = unit.getLineMap();
            this.text = text(unit);
        }

        @Override
        public Void scan(Tree tree, Void unused) {
            if (tree != null && getCurrentPath() != null) {
                TreePath here = new TreePath(getCurrentPath(), tree);
                DocCommentTree comment = trees.getDocCommentTree(here);
                if (comment != null && seen.add(comment)) references(here, comment);
            }
            return super.scan(tree, unused);
        }

        @Override
        public Void visitCompilationUnit(CompilationUnitTree tree, Void unused) {
            return super.visitCompilationUnit(tree, unused);
        }

        private void references(TreePath declaration, DocCommentTree comment) {
            new DocTreePathScanner<Void, Void>() {
                @Override
                public Void visitReference(ReferenceTree reference, Void unused) {
                    DocTree.Kind tag = getCurrentPath().getParentPath().getLeaf().getKind();
                    if (tag == DocTree.Kind.LINK || tag == DocTree.Kind.LINK_PLAIN
                            || tag == DocTree.Kind.SEE || tag == DocTree.Kind.THROWS
                            || tag == DocTree.Kind.EXCEPTION) {
                        long start = positions.getStartPosition(unit, comment, reference);
                        report(getCurrentPath(), reference.getSignature(), start);
                    }
                    return null;
                }
            }.scan(new DocTreePath(declaration, comment), null);
        }

        private void report(DocTreePath path, String signature, long start) {
            // A signature that goes on into the next line holds that line
            // as javadoc reads it: its first line's part is the source's.
            int newline = signature.indexOf('\n');
            String first = newline < 0 ? signature : signature.substring(0, newline);
            if (start < 0 || !text.startsWith(first, (int) start)) return;
            int hash = signature.indexOf('#');
            int paren = signature.indexOf('(');
            int qualifierEnd = hash >= 0 ? hash : paren >= 0 ? 0 : signature.length();
            Element element = trees.getElement(path);
            if (element != null) {
                boolean member = hash >= 0 || paren >= 0;
                int at = member ? hash + 1 : signature.lastIndexOf('.', qualifierEnd - 1) + 1;
                int end = member ? (paren >= 0 ? paren : signature.length()) : qualifierEnd;
                print(element, signature.substring(at, end), start + at);
            }
            // The qualifier's parts (of a member's reference, all of them; of
            // a type's, those before its last), each as a reference of its own.
            int last = hash > 0 ? hash : signature.lastIndexOf('.', qualifierEnd - 1);
            for (int dot = last; dot > 0; dot = signature.lastIndexOf('.', dot - 1)) {
                String prefix = signature.substring(0, dot);
                DocTreePath prefixPath = new DocTreePath(path.getParentPath(),
                        trees.getDocTreeFactory().newReferenceTree(prefix));
                Element part = trees.getElement(prefixPath);
                if (part != null) {
                    int at = prefix.lastIndexOf('.') + 1;
                    print(part, prefix.substring(at), start + at);
                }
            }
        }

        private void print(Element element, String name, long at) {
            String kind = switch (element.getKind()) {
                case CLASS, INTERFACE, ENUM, RECORD, ANNOTATION_TYPE -> "type";
                case FIELD -> "field";
                case ENUM_CONSTANT -> "enum_constant";
                case METHOD -> "method";
                case CONSTRUCTOR -> "constructor";
                default -> null;
            };
            if (kind == null || !printed.add(at)) return;
            String declaration = declarations.of(element);
            if (declaration == null) return;
            long line = lines.getLineNumber(at);
            long column = at - lines.getStartPosition(line);
            out.println(path + " " + line + " " + column + " " + name + " " + declaration + " " + kind);
        }
    }
}
