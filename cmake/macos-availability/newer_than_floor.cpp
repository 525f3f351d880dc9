// std::to_chars is in macOS's libc++ from 10.15 on; compiled for an older macOS it must be refused.
#include <charconv>

void writeNumber(char* first, char* last) { (void)std::to_chars(first, last, 42); }
