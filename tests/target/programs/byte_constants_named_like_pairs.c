/* The bytes AFh, BCh and DEh, which the decoder writes as the names of
   register pairs, stored as constants to a global, a local, an element and
   through a pointer, compared and added. */
char r_global; /* expect 0xDE */
char r_copied[3]; /* expect 0xAF 0xBC 0xDE */
char r_through_pointer; /* expect 0xBC */
int r_sum; /* expect 0x029E */
int r_compared; /* expect 1 */

void main(void) {
  char local;
  char bytes[3];
  char *at;
  r_global = 0xDE;
  local = 0xAF;
  bytes[0] = local;
  bytes[1] = 0xBC;
  bytes[2] = 0xDE;
  r_copied[0] = bytes[0];
  r_copied[1] = bytes[1];
  r_copied[2] = bytes[2];
  at = &r_through_pointer;
  *at = 0xBC;
  r_sum = (int)(char)(local + 0xAF) + (int)(char)(bytes[1] ^ 0xDE) + 0x1DE;
  r_compared = bytes[2] == 0xDE && local != 0xBC;
}
