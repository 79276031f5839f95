#include <cstdio>

int main() {
  std::puts("kestrel cannot be played yet: its screens are still being built.");
  return 0;
}
