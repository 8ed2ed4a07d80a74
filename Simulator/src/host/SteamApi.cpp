// The stand-in steam_api64 library: its presence in the process is what marks the Steam platform.
extern "C" int SteamAPI_IsStandIn() {
    return 1;
}
