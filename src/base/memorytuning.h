// How the program asks the C library's allocator to behave.
#pragma once

// Large blocks (the lists' row arrays, the buffers of a phone-book delivery)
// get a mapping of their own and go back to the system whole when freed.
// Left alone, glibc raises its mapping threshold after the first such block
// is freed and serves the next ones from the heap, where the rebuilds of each
// phone-book refresh leave it fragmented and the resident size creeps up.
void keepLargeBlocksMapped();

// Hands the free pages inside the heap back to the system. Building the main
// window leaves a few megabytes of freed temporaries (parsed forms, style
// sheets, decoded pictures) that the heap would otherwise keep resident.
void releaseFreedHeap();

// Qt compiles a regular expression to machine code on its first match (PCRE's
// JIT) unless QT_ENABLE_REGEXP_JIT says otherwise. The program's expressions
// each match a few short texts (numbers, addresses, the local API's tags; Qt's
// own TLS set-up matches the file names of the system's certificate folder
// against one), where PCRE's interpreter does as well, and the JIT compiler's
// code and executable pages cost about a quarter of a megabyte of resident
// memory. Sets the variable to 0 unless the user set it (a value of their own
// is kept); true when the interpreter is used.
bool interpretRegularExpressions();
