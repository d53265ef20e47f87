#!/bin/sh
# testssl.sh against vornweb's TLS listener: a self-signed certificate made
# with certtool, the example panel served on a loopback port, then the
# protocols, the cipher categories, forward secrecy and the known
# vulnerabilities. Fails when testssl.sh rates anything "NOT ok" (or worse)
# and prints how long the check took. Usage: tls_check.sh BUILD/vornweb
set -eu
vornweb=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$source_dir"/examples/panel/PANEL.WGT "$work"/
cd "$work"
certtool --generate-privkey --key-type=ecdsa --curve=secp256r1 --outfile key.pem 2>/dev/null
printf 'cn = "127.0.0.1"\nip_address = "127.0.0.1"\nexpiration_days = 2\ntls_www_server\nsigning_key\n' > cert.cfg
certtool --generate-self-signed --load-privkey key.pem --template cert.cfg --outfile cert.pem 2>/dev/null
port=18443
"$vornweb" serve --listen 127.0.0.1:$port --tls-cert cert.pem --tls-key key.pem 2> serve.log &
server=$!
sleep 1
started=$(date +%s)
testssl --quiet --color 0 --warnings off -p -s -f -R -U https://127.0.0.1:$port > testssl.txt 2>&1 || true
took=$(( $(date +%s) - started ))
grep -E 'offered|vulnerable|VULNERABLE|NOT ok' testssl.txt | sed 's/^/  /'
if grep -qE 'NOT ok|VULNERABLE|CRITICAL|HIGH' testssl.txt; then
  echo "tls_check: testssl.sh rated something weak (above)"
  exit 1
fi
echo "tls_check: no protocol, cipher or vulnerability rated weak; testssl.sh took ${took} s"
