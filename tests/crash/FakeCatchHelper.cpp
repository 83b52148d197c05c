// Stand-ins for a broken crash-catching library: one without the entry, one whose entry
// returns nothing.

#ifdef VT_FAKE_ENTRY_RETURNS_NULL
extern "C" __attribute__((visibility("default"))) void* getBLLDumpCatchMgrExportInterface() { return nullptr; }
#else
extern "C" __attribute__((visibility("default"))) int vtFakeCatchHelperWithoutEntry() { return 0; }
#endif
