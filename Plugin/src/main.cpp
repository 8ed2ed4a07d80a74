// Entry placeholder until the entry lands.
