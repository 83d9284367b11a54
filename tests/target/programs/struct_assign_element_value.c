/* The value of an assignment to an array element of structures or unions
   is the element, read whole or through a member. */
union bytes {
  char all[8];
  long l[2];
};
const union bytes g_init = {{105, 249, 34, 238, 235, 220, 81, 197}};
union bytes g_a, g_b, g_list[3];
long r_member; /* expect -299697815; sdcc 0: its value of an assignment to an array element is not the element */
long r_copied[2]; /* expect -299697815 5; sdcc 0 16829697: its value of an assignment to an array element is not the element */

void main(void) {
  int i;
  for (i = 0; i < 3; i++)
    g_list[i] = g_init;
  g_b = g_init;
  g_b.l[0] = 5;
  r_member = (g_list[0] = g_init).l[0];
  g_a = (g_list[1] = g_init);
  g_list[2] = (g_list[0] = g_b);
  r_copied[0] = g_a.l[0];
  r_copied[1] = g_list[2].l[0];
}
