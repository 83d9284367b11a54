void main(void) { int r; r = (1 +
