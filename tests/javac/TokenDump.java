// Prints the tokens javac's own scanner reads in Java sources, for the page
// checker. For each file named on the command line (or one per line in a
// file named after '@'): a line "FILE <path> <size in bytes>", then one line
// "<kind> <first byte> <end byte>" per token in order, with the comments
// between tokens as kind COMMENT, and a line "END". Offsets are in bytes of
// the file as read (UTF-8), not in javac's UTF-16 chars. A file that is no
// valid UTF-8, or in which javac reports a lexical error, gets a line
// "ERROR <reason>" instead of its tokens.
//
// Run with the JDK's compiler module opened to it:
//   java --add-exports=jdk.compiler/com.sun.tools.javac.parser=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.util=ALL-UNNAMED \
//        --add-exports=jdk.compiler/com.sun.tools.javac.file=ALL-UNNAMED \
//        TokenDump.java FILE...

import com.sun.tools.javac.file.JavacFileManager;
import com.sun.tools.javac.parser.Scanner;
import com.sun.tools.javac.parser.ScannerFactory;
import com.sun.tools.javac.parser.Tokens.Token;
import com.sun.tools.javac.parser.Tokens.TokenKind;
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
import java.util.List;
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
                last = token.endPos;
            }
            if (log.nerrors != errors) {
                out.println("ERROR javac: " + diagnostics.toString().replace('\n', ' ').trim());
                continue;
            }
            for (String line : lines) out.println(line);
            out.println("END");
        }
        out.flush();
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
