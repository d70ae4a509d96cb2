#!/usr/bin/env bash
# Makes a test CA and two server certificates signed by it in folder $1: server.pem/.key for
# 127.0.0.1 and localhost, other.pem/.key for another name only.
set -euo pipefail
d="$1"
mkdir -p "$d"
cd "$d"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=Quillmere Test CA" >/dev/null 2>&1
for name in server other; do
  if [ "$name" = server ]; then san="IP:127.0.0.1,DNS:localhost"; else san="DNS:other.example"; fi
  openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" \
    -subj "/CN=$name" >/dev/null 2>&1
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\n' "$san" > "$name.ext"
  openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
    -out "$name.pem" -days 2 -extfile "$name.ext" >/dev/null 2>&1
done
