/* A library at the transliteration module's path that lacks its function. */
__attribute__((visibility("default"))) int not_transliterate(void) { return 0; }
