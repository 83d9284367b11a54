void main(void) { }
char a[