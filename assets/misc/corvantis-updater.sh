#!/bin/sh
# Hourly update check, run by the launchd agent com.corvantis.updater. It asks the service which
# client version is the newest and notes the answer beside the installed version in the updater
# log. It downloads, installs and runs nothing.
#
# The service address comes from CORVANTIS_BASE_AUTH_URL or, failing that, from the installed
# program's deployment settings.
set -u

home_folder="$HOME/.corvantis"
log_folder="$home_folder/logs"
log_file="$log_folder/updater-$(date +%Y-%m-%d).txt"
settings_file="${CORVANTIS_DEPLOYMENT_FILE:-/Applications/Corvantis.app/Contents/Resources/assets/deployment.ini}"

log() {
    mkdir -p "$log_folder" && printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" >> "$log_file"
}

setting() {
    [ -r "$settings_file" ] || return 0
    sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$settings_file" | head -n 1 | tr -d '\r'
}

installed_version=$(cat "$home_folder/version.txt" 2>/dev/null || printf 'unknown')
base_url=${CORVANTIS_BASE_AUTH_URL:-$(setting base_auth_url)}

if [ -z "$base_url" ]; then
    log "Update check skipped: no service address. Installed version: $installed_version"
    exit 0
fi

# Certificate verification stays on; the answer is cut short so that the log stays small.
if answer=$(curl --silent --show-error --fail --max-time 60 \
        -H 'Accept: application/json' "$base_url/api/v1/client/latest-version" 2>&1); then
    log "Installed version: $installed_version; newest version: $(printf '%s' "$answer" | tr -d '\r\n' | head -c 200)"
else
    log "Update check failed: $(printf '%s' "$answer" | tr -d '\r\n' | head -c 200). Installed version: $installed_version"
fi
exit 0
