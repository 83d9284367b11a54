/* Functions named without a call whose results hold arrays: the type
   text of a warning about them. */
int (*g())[3];
int (p())[3];
int q[3]();
int x = g;
int y = p;
int z = q[1];
#define F p[]
F()int w=F
