// Prints the tokens javac's own scanner reads in Java sources, for the page
// checker. For each file named on the command line (or one per line in a
// file named after '@'): a line "FILE <path> <size in bytes>", then one line
// "<kind> <first byte> <end byte>" per token in order, with the comments
// between tokens as kind COMMENT, and a line "END". Offsets are in bytes of
// the file as read (UTF-8), not in javac's UTF-16 chars. Then, from javac's
// parser, a line "USE <first byte>" for each contextual word (var, record,
// yield, sealed, non-sealed, permits, the module words) that the parse
// reads as a keyword. A file that is no valid UTF-8, or in which javac
// reports an error, gets a line "ERROR <reason>" instead.
//
// Run with the JDK's compiler module opened to it:
//   java --add-exports=jdk.compiler/com.sun.tools.javac.parser=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.util=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.file=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.code=ALL-UNNAMED \
//        TokenDump.java FILE...

import com.sun.tools.javac.code.Flags;
import com.sun.tools.javac.file.JavacFileManager;
import com.sun.tools.javac.parser.ParserFactory;
import com.sun.tools.javac.parser.Scanner;
import com.sun.tools.javac.parser.ScannerFactory;
import com.sun.tools.javac.parser.Tokens.Token;
import com.sun.tools.javac.parser.Tokens.TokenKind;
import com.sun.tools.javac.tree.EndPosTable;
import com.sun.tools.javac.tree.JCTree;
import com.sun.tools.javac.tree.JCTree.JCClassDecl;
import com.sun.tools.javac.tree.JCTree.JCCompilationUnit;
import com.sun.tools.javac.tree.JCTree.JCDirective;
import com.sun.tools.javac.tree.JCTree.JCExports;
import com.sun.tools.javac.tree.JCTree.JCModuleDecl;
import com.sun.tools.javac.tree.JCTree.JCOpens;
import com.sun.tools.javac.tree.JCTree.JCProvides;
import com.sun.tools.javac.tree.JCTree.JCRequires;
import com.sun.tools.javac.tree.JCTree.JCUses;
import com.sun.tools.javac.tree.JCTree.JCVariableDecl;
import com.sun.tools.javac.tree.JCTree.JCYield;
import com.sun.tools.javac.tree.TreeInfo;
import com.sun.tools.javac.tree.TreeScanner;
import com.sun.tools.javac.util.Context;
import com.sun.tools.javac.util.Log;
import java.io.BufferedWriter;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import javax.tools.JavaFileObject;

public class TokenDump {
    public static void main(String[] args) throws IOException {
        List<String> paths = new ArrayList<>();
        for (String arg : args) {
            if (arg.startsWith("@")) {
                paths.addAll(Files.readAllLines(Path.of(arg.substring(1))));
            } else {
                paths.add(arg);
            }
        }

        // javac's diagnostics go to a buffer: a lexical error is reported
        // on the file's own line of the dump, not on the console.
        StringWriter diagnostics = new StringWriter();
        Context context = new Context();
        context.put(Log.errKey, new PrintWriter(diagnostics));
        JavacFileManager files = new JavacFileManager(context, true, StandardCharsets.UTF_8);
        ScannerFactory scanners = ScannerFactory.instance(context);
        ParserFactory parsers = ParserFactory.instance(context);
        Log log = Log.instance(context);

        PrintWriter out = new PrintWriter(new BufferedWriter(new OutputStreamWriter(System.out,
                StandardCharsets.UTF_8), 1 << 16));
        for (String path : paths) {
            if (path.isEmpty()) continue;
            byte[] bytes = Files.readAllBytes(Path.of(path));
            out.println("FILE " + path + " " + bytes.length);
            String text;
            try {
                text = StandardCharsets.UTF_8.newDecoder()
                        .onMalformedInput(CodingErrorAction.REPORT)
                        .onUnmappableCharacter(CodingErrorAction.REPORT)
                        .decode(ByteBuffer.wrap(bytes)).toString();
            } catch (CharacterCodingException e) {
                out.println("ERROR not valid UTF-8");
                continue;
            }
            int[] byteAt = byteOffsets(text);

            JavaFileObject source = files.getJavaFileObjects(path).iterator().next();
            log.useSource(source);
            int errors = log.nerrors;
            diagnostics.getBuffer().setLength(0);

            List<String> lines = new ArrayList<>();
            List<Token> tokens = new ArrayList<>();
            Scanner scanner = scanners.newScanner(text, false);
            int last = 0;
            for (;;) {
                scanner.nextToken();
                Token token = scanner.token();
                String gap = comments(text, last, token.pos, byteAt, lines);
                if (gap != null) {
                    lines.add("ERROR " + gap);
                    break;
                }
                if (token.kind == TokenKind.EOF) break;
                lines.add(token.kind.name() + " " + byteAt[token.pos] + " " + byteAt[token.endPos]);
                tokens.add(token);
                last = token.endPos;
            }

            JCCompilationUnit unit = parsers.newParser(text, false, true, false,
                    path.endsWith("module-info.java")).parseCompilationUnit();
            KeywordUses uses = new KeywordUses(text, tokens, unit.endPositions);
            unit.accept(uses);
            for (int use : uses.found) lines.add("USE " + byteAt[use]);
            if (log.nerrors != errors) {
                out.println("ERROR javac: " + diagnostics.toString().replace('\n', ' ').trim());
                continue;
            }
            for (String line : lines) out.println(line);
            out.println("END");
        }
        out.flush();
    }

    /**
     * Finds the contextual words the parse uses as keywords: the char
     * positions of their tokens.
     */
    static class KeywordUses extends TreeScanner {
        final Set<Integer> found = new TreeSet<>();
        private final String text;
        private final List<Token> tokens;
        private final EndPosTable endPositions;
        private final int[] starts;

        KeywordUses(String text, List<Token> tokens, EndPosTable endPositions) {
            this.text = text;
            this.tokens = tokens;
            this.endPositions = endPositions;
            starts = tokens.stream().mapToInt(token -> token.pos).toArray();
        }

        /** The index of the token that starts at char `pos`, or -1. */
        private int tokenAt(int pos) {
            int k = Arrays.binarySearch(starts, pos);
            return k >= 0 ? k : -1;
        }

        private String textOf(int k) {
            return text.substring(tokens.get(k).pos, tokens.get(k).endPos);
        }

        /** Adds the identifier tokens in [from, to) that are one of `words`. */
        private void addWords(int from, int to, List<JCTree> names, String... words) {
            for (int k = 0; k < tokens.size(); ++k) {
                Token token = tokens.get(k);
                if (token.pos < from || token.endPos > to || token.kind != TokenKind.IDENTIFIER) continue;
                if (!Arrays.asList(words).contains(textOf(k))) continue;
                // The sealed of non-sealed is no word of its own.
                if (textOf(k).equals("sealed") && k >= 2 && textOf(k - 1).equals("-")
                        && textOf(k - 2).equals("non")) continue;
                boolean inName = false;
                for (JCTree name : names) {
                    inName |= token.pos >= TreeInfo.getStartPos(name)
                            && token.endPos <= TreeInfo.getEndPos(name, endPositions);
                }
                if (!inName) found.add(token.pos);
            }
        }

        @Override
        public void visitVarDef(JCVariableDecl tree) {
            // The tree's position is its name; `var` is the token before it.
            int name = tokenAt(tree.pos);
            if (tree.declaredUsingVar() && name > 0 && textOf(name - 1).equals("var")) {
                found.add(tokens.get(name - 1).pos);
            }
            super.visitVarDef(tree);
        }

        @Override
        public void visitClassDef(JCClassDecl tree) {
            List<JCTree> annotations = new ArrayList<>(tree.mods.annotations);
            int start = TreeInfo.getStartPos(tree);
            if ((tree.mods.flags & Flags.RECORD) != 0) addWords(start, tree.pos + 6, annotations, "record");
            if ((tree.mods.flags & (Flags.SEALED | Flags.NON_SEALED)) != 0) {
                addWords(start, tree.pos, annotations, "sealed", "non");
            }
            if (!tree.permitting.isEmpty()) {
                int first = TreeInfo.getStartPos(tree.permitting.head);
                int permits = -1;
                for (int k = 0; k < tokens.size() && tokens.get(k).pos < first; ++k) {
                    if (textOf(k).equals("permits")) permits = tokens.get(k).pos;
                }
                if (permits >= tree.pos) found.add(permits);
            }
            super.visitClassDef(tree);
        }

        @Override
        public void visitYield(JCYield tree) {
            // A switch rule's value is a yield too, with no word of its own.
            int k = tokenAt(tree.pos);
            if (k >= 0 && textOf(k).equals("yield")) found.add(tree.pos);
            super.visitYield(tree);
        }

        @Override
        public void visitModuleDef(JCModuleDecl tree) {
            addWords(TreeInfo.getStartPos(tree), TreeInfo.getStartPos(tree.qualId),
                    new ArrayList<>(tree.mods.annotations), "open", "module");
            for (JCDirective directive : tree.directives) {
                List<JCTree> names = new ArrayList<>();
                if (directive instanceof JCRequires requires) names.add(requires.moduleName);
                if (directive instanceof JCExports exports) {
                    names.add(exports.qualid);
                    if (exports.moduleNames != null) names.addAll(exports.moduleNames);
                }
                if (directive instanceof JCOpens opens) {
                    names.add(opens.qualid);
                    if (opens.moduleNames != null) names.addAll(opens.moduleNames);
                }
                if (directive instanceof JCUses uses) names.add(uses.qualid);
                if (directive instanceof JCProvides provides) {
                    names.add(provides.serviceName);
                    names.addAll(provides.implNames);
                }
                addWords(TreeInfo.getStartPos(directive), TreeInfo.getEndPos(directive, endPositions),
                        names, "requires", "transitive", "exports", "opens", "to", "uses",
                        "provides", "with");
            }
            super.visitModuleDef(tree);
        }
    }

    /** For each char index of `text` (and its end), the byte offset in UTF-8. */
    static int[] byteOffsets(String text) {
        int[] byteAt = new int[text.length() + 1];
        int bytes = 0;
        for (int i = 0; i < text.length(); ++i) {
            byteAt[i] = bytes;
            char c = text.charAt(i);
            if (c < 0x80) {
                bytes += 1;
            } else if (c < 0x800) {
                bytes += 2;
            } else if (Character.isHighSurrogate(c)) {
                bytes += 4;  // the pair's four bytes, counted at its first half
                byteAt[++i] = bytes;
            } else {
                bytes += 3;
            }
        }
        byteAt[text.length()] = bytes;
        return byteAt;
    }

    /**
     * Adds a COMMENT line for each comment in text[from, to), the text javac
     * skipped between two tokens, which holds only white space and comments.
     * Returns null, or what else it found there.
     */
    static String comments(String text, int from, int to, int[] byteAt, List<String> lines) {
        int i = from;
        while (i < to) {
            char c = text.charAt(i);
            if (c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r') {
                ++i;
            } else if (c == '\u001a' && to == text.length()) {
                ++i;  // the end-of-input mark javac allows last
            } else if (text.startsWith("//", i)) {
                int end = i + 2;
                while (end < to && text.charAt(end) != '\n' && text.charAt(end) != '\r') ++end;
                lines.add("COMMENT " + byteAt[i] + " " + byteAt[end]);
                i = end;
            } else if (text.startsWith("/*", i)) {
                int end = text.indexOf("*/", i + 2);
                if (end < 0 || end + 2 > to) return "unclosed comment at char " + i;
                lines.add("COMMENT " + byteAt[i] + " " + byteAt[end + 2]);
                i = end + 2;
            } else {
                return "unexpected text between tokens at char " + i;
            }
        }
        return null;
    }
}
