/* A loop's counter narrowed to char and stored in a member on each pass,
   beside a long local loaded on each pass: the member ends with the last
   pass's counter. */
struct pair {
  int whole;
  char low;
};
struct pair g_pair;
const long g_source = 7L;
char r_last; /* expect 3; sdcc 0: its store of the narrowed counter beside a long loaded in the loop is lost */
long r_loaded; /* expect 7 */

void main(void) {
  int k;
  long loaded;
  for (k = 0; k < 4; k++) {
    loaded = g_source;
    g_pair.low = (char)(k);
  }
  r_last = g_pair.low;
  r_loaded = loaded;
}
