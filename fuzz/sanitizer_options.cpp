// The sanitizers' defaults for the fuzz targets (ASAN_OPTIONS still wins).
//
// ASan keeps freed memory in a quarantine, 256 MB by default, to catch a use
// after free; a fuzz target frees thousands of small blocks per input, so
// with the default every allocation came from fresh pages, and the page
// faults and the filling of new blocks took a third of each input's time.
// 16 MB still holds far more than one input frees, so a use after free
// within the input is caught as before.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
