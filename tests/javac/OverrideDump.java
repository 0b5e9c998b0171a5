// Prints, for every method declared in Java sources that overrides a
// method declared in those same sources, the nearest ones javac's
// Elements.overrides says it overrides, for the override notes check: one
// line per pair,
//   <path> <line> <overridden path> <overridden line>
// each line that of the method's name. Per method, the way up goes through
// Types.directSupertypes, each type once; a way ends at the first type that
// declares a method the method overrides (of the sources or not); of those
// found, one that another found overrides is left out. Methods of local and
// anonymous classes, and of types inside them, are left out, as are static
// and private ones.
//
// Usage: java OverrideDump.java ROOT [javac option...] -- @LIST
// as XrefDump.java.

import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.JavacTask;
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
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import javax.lang.model.element.Element;
import javax.lang.model.element.ElementKind;
import javax.lang.model.element.ExecutableElement;
import javax.lang.model.element.Modifier;
import javax.lang.model.element.NestingKind;
import javax.lang.model.element.TypeElement;
import javax.lang.model.type.TypeMirror;
import javax.lang.model.util.ElementFilter;
import javax.lang.model.util.Elements;
import javax.lang.model.util.Types;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class OverrideDump {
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
        System.err.println("OverrideDump: " + units.size() + " files, " + errors + " errors");

        Trees trees = Trees.instance(task);
        Elements elements = task.getElements();
        Types types = task.getTypes();
        PrintWriter out = new PrintWriter(new BufferedWriter(new OutputStreamWriter(System.out,
                StandardCharsets.UTF_8), 1 << 16));
        Declarations declarations = new Declarations(trees, root);
        for (CompilationUnitTree unit : units) {
            new TreePathScanner<Void, Void>() {
                @Override
                public Void visitClass(ClassTree tree, Void unused) {
                    Element element = trees.getElement(getCurrentPath());
                    if (element instanceof TypeElement type && !inLocal(type)) {
                        for (ExecutableElement m : ElementFilter.methodsIn(type.getEnclosedElements())) {
                            report(m, type);
                        }
                    }
                    return super.visitClass(tree, unused);
                }

                private void report(ExecutableElement m, TypeElement type) {
                    if (m.getModifiers().contains(Modifier.STATIC)
                            || m.getModifiers().contains(Modifier.PRIVATE)) return;
                    String here = declarations.of(m);
                    if (here == null) return;
                    List<ExecutableElement> found = new ArrayList<>();
                    ArrayDeque<TypeMirror> stack = new ArrayDeque<>();
                    Set<Element> seen = new HashSet<>();
                    seen.add(type);
                    stack.push(type.asType());
                    boolean first = true;
                    while (!stack.isEmpty()) {
                        TypeMirror t = stack.pop();
                        TypeElement s = (TypeElement) types.asElement(t);
                        boolean hit = false;
                        if (!first) {
                            for (ExecutableElement o : ElementFilter.methodsIn(s.getEnclosedElements())) {
                                if (o.getSimpleName().equals(m.getSimpleName())
                                        && elements.overrides(m, o, type)) {
                                    found.add(o);
                                    hit = true;
                                }
                            }
                        }
                        first = false;
                        if (hit) continue;
                        for (TypeMirror up : types.directSupertypes(t)) {
                            if (seen.add(types.asElement(up))) stack.push(up);
                        }
                    }
                    for (ExecutableElement o : found) {
                        boolean nearest = true;
                        for (ExecutableElement other : found) {
                            if (other != o && elements.overrides(other, o,
                                    (TypeElement) other.getEnclosingElement())) nearest = false;
                        }
                        String there = declarations.of(o);
                        if (nearest && there != null) out.println(here + " " + there);
                    }
                }
            }.scan(unit, null);
        }
        out.flush();
    }

    /** Whether a type is local or anonymous, or inside one. */
    static boolean inLocal(Element e) {
        for (; e != null; e = e.getEnclosingElement()) {
            if (e instanceof TypeElement t && (t.getNestingKind() == NestingKind.LOCAL
                    || t.getNestingKind() == NestingKind.ANONYMOUS)) return true;
            if (e.getKind() == ElementKind.METHOD || e.getKind() == ElementKind.CONSTRUCTOR) return true;
        }
        return false;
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
            // A constructor's name is its class's; an implicit one has none here.
            String name = element.getKind() == javax.lang.model.element.ElementKind.CONSTRUCTOR
                    ? element.getEnclosingElement().getSimpleName().toString()
                    : element.getSimpleName().toString();
            if (at < 0 || name.isEmpty() || !text.startsWith(name, at)) return null;
            if (at > 0 && Character.isJavaIdentifierPart(text.charAt(at - 1))) return null;
            return root.relativize(file) + " " + unit.getLineMap().getLineNumber(at);
        }
    }

}
