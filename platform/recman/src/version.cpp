// Engine version; the library is filled in by the engine sources.
namespace recman { int placeholderVersion() { return 1; } }
