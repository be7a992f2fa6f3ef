/* Literals left open at the end of a line: each span closes there. */
#define GREETING "hello, \
world"
int big = 0x1'0000;
int flags = (1 << 2)/* Don't sort the names. */;
char* path = "C:\
int after = 1;
