// Keeps vi_platform non-empty while topics add their sources.
