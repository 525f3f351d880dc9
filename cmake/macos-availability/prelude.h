// Lets glibc's headers stand in for the macOS SDK's C headers. Clang predefines __nonnull as a
// nullability keyword for Apple targets, while glibc uses it as an attribute macro with arguments.
#undef __nonnull
#define __nonnull(params)
