// Planted fault for the clang-format test: this file must be rejected.
int   badly_spaced ( int x ){return x+1 ;}
