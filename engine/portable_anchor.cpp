// Keeps vi_engine_portable non-empty while topics add their sources.
