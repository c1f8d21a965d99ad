# Sourced by the scripts that run gantrix.exe under Wine:
#   . scripts/wine-session.sh WIN_BUILD
# Afterwards one wineserver is up for the prefix until the sourcing script
# exits (a script with an EXIT trap of its own calls end_wine_session in it),
# and $wine_gantrix names a wrapper that runs gantrix.exe with only
# the environment it is given (the end-to-end harness clears the rest).
#
# Wine's prefix lives in the user's cache, so only the first run pays for
# creating it; the persistent server means each of the thousands of starts
# of the .exe attaches to it instead of starting its own.

wine_win_build=$(cd "$1" && pwd)
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/gantrix/wine}
export WINEDEBUG=-all

# Debian's Wine keeps its server's socket under /run/user/UID when that exists
# and under TMPDIR otherwise; every test has a TMPDIR of its own (and checks
# that it is left empty), so without the runtime directory each start of the
# .exe would leave a socket there and start a server of its own.
wine_runtime=/run/user/$(id -u)
if [ ! -d "$wine_runtime" ]; then
  mkdir -p "$wine_runtime" 2>/dev/null && chmod 700 "$wine_runtime" || {
    echo "$wine_runtime is missing and cannot be created; Wine would put its socket in every TMPDIR" >&2
    exit 1
  }
fi

mkdir -p "$(dirname "$WINEPREFIX")"
# Without .NET and the HTML engine Wine offers no installer for them, which
# would wait for a click on a machine that has no screen.
[ -d "$WINEPREFIX" ] || {
  echo "creating the Wine prefix $WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
}
# A server already up for this prefix (wineboot's, say) refuses a second one
# and is used as it is.
wineserver -p 2>/dev/null || true
end_wine_session() { wineserver -k 2>/dev/null || true; }
trap end_wine_session EXIT
# The first program of a session starts Wine's services, which keep its
# standard streams open for as long as they run: a test reading the output
# of the first gantrix.exe to its end would wait for them. They start here,
# on nothing.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

wine_gantrix=$wine_win_build/gantrix-wine
cat >"$wine_gantrix" <<WRAPPER
#!/bin/sh
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all
exec wine '$wine_win_build/gantrix.exe' "\$@"
WRAPPER
chmod +x "$wine_gantrix"
