// Linux entry point; replaced by the program shell.
int main() { return 0; }
