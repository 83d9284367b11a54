/* A const object is a value like any other: returned from a function of a
   wider type it converts, and it meets the other branch of a conditional
   in their common type. */
const unsigned char g_byte = 0xB6;
const unsigned g_word = 0xB6C4;
const int g_negative = -300;
const char g_text[3] = "az";
unsigned long r_byte; /* expect 0xB6 */
unsigned long r_word; /* expect 0xB6C4 */
long r_negative; /* expect -300 */
float r_float; /* expect 182 */
long r_element; /* expect 122 */
long r_conditional[2]; /* expect -300 655675648 */
long r_both_const; /* expect 46788 */

unsigned long byte_as_long(void) { return g_byte; }
unsigned long word_as_long(void) { return g_word; }
long negative_as_long(void) { return g_negative; }
float byte_as_float(void) { return g_byte; }
long element_as_long(int i) { return g_text[i]; }

void main(void) {
  r_byte = byte_as_long();
  r_word = word_as_long();
  r_negative = negative_as_long();
  r_float = byte_as_float();
  r_element = element_as_long(1);
  r_conditional[0] = r_byte ? g_negative : 655675648L;
  r_conditional[1] = r_byte ? 655675648L : g_negative;
  r_both_const = r_byte ? g_word : g_negative;
}
