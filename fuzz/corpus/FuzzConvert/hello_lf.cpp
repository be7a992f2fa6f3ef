// Greets the world, and counts.
#include <stdio.h>
#include "greeting.h"

#define COUNT 10 /* how many */

static const char* kText = "Hello, \"world\"\n";

int main(int argc, char** argv) {
	unsigned long total = 0x1F + 1.5e+10 + .5;
	for (int i = 0; i < COUNT && argc > 1; ++i) {
		total += argv[i][0] == '\\' ? 1 : 0;
	}
	if (total >= 2) printf("%lu & more\n", total); // no <br> here
	return total != 0;
}
