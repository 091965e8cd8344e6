// How often the stand-in pwrite of pwrite_answering_zero.cpp was called.
#ifndef LISTGATE_TESTS_JAM_PWRITE_ANSWERING_ZERO_H
#define LISTGATE_TESTS_JAM_PWRITE_ANSWERING_ZERO_H

int PwriteCalls();

#endif  // LISTGATE_TESTS_JAM_PWRITE_ANSWERING_ZERO_H
