#pragma once
// Where a seek's offset counts from; the file classes share it.
namespace velorin {

// whence 0 the start, 1 `current`, 2 the end. `end` is called only for whence 2, as measuring the
// end may cost a system call. -1 for any other whence, or when `end` gives -1.
template <class End>
long seekBase(int whence, long current, End end) {
    switch (whence) {
        case 0:
            return 0;
        case 1:
            return current;
        case 2:
            return end();
        default:
            return -1;
    }
}

}  // namespace velorin
