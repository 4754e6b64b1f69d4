// bellory-rankd: the online ranking service. Placeholder until the service lands.
#include <rankd/Store.h>

#include <cstdio>

int main() {
    std::fprintf(stderr, "bellory-rankd: not built yet\n");
    return 1;
}
