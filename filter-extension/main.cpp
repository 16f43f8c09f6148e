#include <cstdio>

int main() {
    std::puts("tesmircontrol-filter: not installed on this machine");
    return 0;
}
