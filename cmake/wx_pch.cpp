// Compiles the wx precompiled header once.
