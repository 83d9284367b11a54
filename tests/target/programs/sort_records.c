/* Records sorted by a comparison function given as a pointer: by number,
   by name (compared by hand), and in reverse by wrapping another
   comparison; records swapped by structure assignment and printed. */
int printf(char *format, ...);

struct record {
  char name[8];
  int age;
  long score;
};

struct record people[5] = {
    {"dora", 41, 1200L}, {"al", 35, 99000L}, {"cy", 35, 500L}, {"bea", 28, 70000L}, {"ed", 60, 1L}};
struct record table[5];

int by_age(struct record *a, struct record *b) { return a->age - b->age; }

int by_name(struct record *a, struct record *b) {
  char *p, *q;
  p = a->name;
  q = b->name;
  while (*p && *p == *q) {
    p++;
    q++;
  }
  return (int)*p - *q;
}

int (*wrapped)(struct record *, struct record *);
int reversed(struct record *a, struct record *b) { return wrapped(b, a); }

/* Insertion sort, stable: equal records keep their order. */
void sort(struct record *r, int n, int (*before)(struct record *, struct record *)) {
  int i, j;
  struct record moving;
  for (i = 1; i < n; i++) {
    moving = r[i];
    for (j = i - 1; j >= 0 && before(&moving, &r[j]) < 0; j--)
      r[j + 1] = r[j];
    r[j + 1] = moving;
  }
}

void copy_people(void) {
  int i;
  for (i = 0; i < 5; i++)
    table[i] = people[i];
}

int r_by_age[5]; /* expect 28 35 35 41 60 */
char r_first_of_35; /* expect 97 */
char r_by_name[5]; /* expect 97 98 99 100 101 */
long r_by_score[5]; /* expect 99000 70000 1200 500 1 */
/* prints "bea 28\nal 35\ncy 35\ndora 41\ned 60\n" */

long r_score_sum; /* expect 170701 */

int by_score(struct record *a, struct record *b) { return a->score < b->score ? -1 : a->score > b->score; }

void main(void) {
  int i;
  copy_people();
  sort(table, 5, by_age);
  for (i = 0; i < 5; i++) {
    r_by_age[i] = table[i].age;
    printf("%s %d\n", table[i].name, table[i].age);
  }
  r_first_of_35 = table[1].name[0];
  copy_people();
  sort(table, 5, &by_name);
  for (i = 0; i < 5; i++)
    r_by_name[i] = table[i].name[0];
  copy_people();
  wrapped = by_score;
  sort(table, 5, reversed);
  r_score_sum = 0;
  for (i = 0; i < 5; i++) {
    r_by_score[i] = table[i].score;
    r_score_sum += table[i].score;
  }
}
