// A small example: every kind of token the page colours.
package examples;

/* A block comment
   that spans lines. */
public class Hello {
    static final int COUNT = 0x1F;

    public static void main(String[] args) {
        char c = 'x';
        String greeting = "Hello, <world> & \"friends\"";
        for (int i = 0; i < COUNT; i++) {
            if (i % 2 == 0) System.out.println(greeting + c);
        }
    }
}
