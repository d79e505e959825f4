#pragma once

// How often a picture reader was asked whether it knows a picture's bytes. Qt asks every reader
// that when it finds a format from the content; a reader linked into the suite for the purpose
// counts the questions, and reads nothing.
int readerProbes();
