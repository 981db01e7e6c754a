// Linked into every test program of the ThreadSanitizer build only.
//
// The shaping library is a system library built without the sanitizer. It
// fills some tables lazily behind its own atomics (the language list read by
// script and language tag look-ups), which the sanitizer cannot see, so two
// threads shaping at once are reported as a race inside it even though the
// library makes that safe. Races with a frame of ours on both sides are still
// reported.
extern "C" const char* __tsan_default_suppressions() { return "race:libharfbuzz.so\n"; }
