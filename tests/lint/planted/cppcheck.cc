// Planted fault for the cppcheck test: a value computed and never read.
int planted(int x) {
    int unused = x * 2;
    unused = 3;
    return x;
}
