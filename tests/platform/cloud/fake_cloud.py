#!/usr/bin/env python3
"""A stand-in for Google Photos and Dropbox over HTTPS, for tests, screenshots and benches.

Speaks the documented endpoints the program uses: OAuth authorize (redirects back with a
code), the token endpoint (authorization code with a PKCE S256 check, refresh grants), the
Google Photos Library calls and the Dropbox API v2 calls. Prints "PORT <n>" once listening.

  fake_cloud.py --cert server.pem --key server.key [--port 0] [--config seed.json]
                [--data folder]   (where uploads are kept; a new temporary folder by default)

Seed (all optional): {"client_id": "...", "page_size": 2,
  "albums": [{"title": "T", "photos": [{"filename": "a.jpg", "description": "d",
                                        "file": "/path/a.jpg"}]}],
  "dropbox": [{"path": "/Photos", "folder": true},
              {"path": "/Photos/a.JPEG", "file": "/path/a.jpg"}],
  "dropbox_generate": 10000}
Test hooks: GET /_control/state (JSON, with the User-Agent of the last file call), POST /_control/expire (every access token dies).
"""

import argparse
import base64
import hashlib
import json
import os
import shutil
import ssl
import sys
import tempfile
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()


class State:
    def __init__(self, seed, data_dir):
        self.client_id = seed.get("client_id", "test-client")
        self.page_size = int(seed.get("page_size", 50))
        self.data_dir = data_dir
        self.codes = {}  # code -> (challenge, redirect_uri)
        self.access = set()
        self.refresh = set()
        self.counter = 0
        self.grants = {"authorization_code": 0, "refresh_token": 0}
        self.albums = []  # {id, title, items: [ids]}
        self.media = {}  # id -> {filename, description, file}
        self.uploads = {}  # upload token -> file
        self.sessions = {}  # session id -> file
        self.dropbox = {}  # path_lower -> {name, path_display, folder, file, modified}
        self.cursors = {}
        self.agent = ""  # the User-Agent of the last file call
        for a in seed.get("albums", []):
            album = self.new_album(a["title"])
            for p in a.get("photos", []):
                album["items"].append(self.new_media(p.get("filename", ""),
                                                     p.get("description", ""), p.get("file")))
        for e in seed.get("dropbox", []):
            self.put_dropbox(e["path"], e.get("folder", False), e.get("file"))
        n = int(seed.get("dropbox_generate", 0))
        for i in range(n):
            folder = "/gen%03d" % (i // 100)
            if i % 100 == 0:
                self.put_dropbox(folder, True, None)
            self.put_dropbox("%s/file%05d.txt" % (folder, i), False, None)

    def next_id(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def new_album(self, title):
        album = {"id": self.next_id("album"), "title": title, "items": []}
        self.albums.append(album)
        return album

    def new_media(self, filename, description, file):
        mid = self.next_id("media")
        self.media[mid] = {"filename": filename, "description": description, "file": file}
        return mid

    def put_dropbox(self, path, folder, file):
        self.dropbox[path.lower()] = {"name": path.rsplit("/", 1)[-1], "path_display": path,
                                      "folder": folder, "file": file,
                                      "id": self.next_id("id:")}

    def dropbox_entry(self, key):
        e = self.dropbox[key]
        out = {".tag": "folder" if e["folder"] else "file", "name": e["name"],
               "path_lower": key, "path_display": e["path_display"], "id": e["id"]}
        if not e["folder"]:
            out["size"] = os.path.getsize(e["file"]) if e["file"] else 0
            out["client_modified"] = "2024-03-05T14:07:09Z"
            out["server_modified"] = "2024-03-06T10:00:00Z"
        return out


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode()).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    # --- plumbing
    def send(self, code, body=b"", ctype="application/json", headers=None):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def send_file(self, path):
        size = os.path.getsize(path) if path else 0
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if path:
            with open(path, "rb") as f:
                shutil.copyfileobj(f, self.wfile, 1 << 20)

    def body_bytes(self):
        n = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(n) if n else b""

    def body_to_file(self, target):
        """Appends the body to target; False when the client stopped before its end."""
        n = int(self.headers.get("Content-Length", "0"))
        with open(target, "ab") as f:
            while n > 0:
                chunk = self.rfile.read(min(n, 1 << 20))
                if not chunk:
                    self.close_connection = True
                    return False
                f.write(chunk)
                n -= len(chunk)
        return True

    def json_body(self):
        raw = self.body_bytes()
        return json.loads(raw) if raw and raw != b"null" else {}

    def authorized(self):
        auth = self.headers.get("Authorization", "")
        with LOCK:
            ok = auth.startswith("Bearer ") and auth[7:] in STATE.access
        if not ok:
            self.send(401, {"error": {"code": 401, "message": "Invalid Credentials"},
                            "error_summary": "expired_access_token/"})
        return ok

    def base(self):
        return "https://127.0.0.1:%d" % self.server.server_address[1]

    # --- dispatch
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path.endswith("/authorize"):
            return self.authorize(q)
        if url.path == "/_control/state":
            with LOCK:
                return self.send(200, {"albums": STATE.albums, "media": STATE.media,
                                       "dropbox": STATE.dropbox, "grants": STATE.grants,
                                       "agent": STATE.agent})
        if url.path == "/v1/albums":
            return self.authorized() and self.google_albums(q)
        if url.path.startswith("/pic/"):
            mid = url.path[5:].split("=")[0]
            m = STATE.media.get(mid)
            return self.send_file(m["file"]) if m else self.send(404, "")
        if url.path.startswith("/dl/"):
            key = urllib.parse.unquote(url.path[3:])
            e = STATE.dropbox.get(key)
            return self.send_file(e["file"]) if e and not e["folder"] else self.send(404, "")
        self.send(404, {"error": "not_found"})

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        p = url.path
        if p.endswith("/token"):
            return self.token()
        if p == "/_control/expire":
            self.body_bytes()
            with LOCK:
                STATE.access.clear()
            return self.send(200, {})
        if p.startswith("/content/"):
            with LOCK:
                STATE.agent = self.headers.get("User-Agent", "")
        if not self.authorized():
            self.body_bytes()
            return None
        routes = {
            "/v1/albums": self.google_create_album,
            "/v1/mediaItems:search": self.google_search,
            "/v1/uploads": self.google_upload,
            "/v1/mediaItems:batchCreate": self.google_batch_create,
            "/2/users/get_space_usage": self.db_space,
            "/2/files/list_folder": self.db_list,
            "/2/files/list_folder/continue": self.db_continue,
            "/2/files/get_temporary_link": self.db_link,
            "/2/files/create_folder_v2": self.db_create_folder,
            "/content/2/files/upload": self.db_upload,
            "/content/2/files/upload_session/start": self.db_session_start,
            "/content/2/files/upload_session/append_v2": self.db_session_append,
            "/content/2/files/upload_session/finish": self.db_session_finish,
            "/content/2/files/download": self.db_download,
        }
        route = routes.get(p)
        if not route:
            self.body_bytes()
            return self.send(404, {"error": "not_found"})
        return route()

    # --- OAuth
    def authorize(self, q):
        if q.get("client_id") != STATE.client_id:
            return self.send(400, {"error": "invalid_client"})
        if q.get("code_challenge_method") != "S256" or not q.get("code_challenge"):
            return self.send(400, {"error": "invalid_request"})
        with LOCK:
            code = STATE.next_id("code-")
            STATE.codes[code] = (q["code_challenge"], q.get("redirect_uri"))
        target = q["redirect_uri"]
        sep = "&" if "?" in target else "?"
        target += sep + urllib.parse.urlencode({"code": code, "state": q.get("state", "")})
        self.send(302, "", "text/plain", {"Location": target})

    def token(self):
        form = dict(urllib.parse.parse_qsl(self.body_bytes().decode()))
        if form.get("client_id") != STATE.client_id:
            return self.send(401, {"error": "invalid_client"})
        grant = form.get("grant_type")
        with LOCK:
            if grant == "authorization_code":
                entry = STATE.codes.pop(form.get("code", ""), None)
                if not entry or entry[1] != form.get("redirect_uri"):
                    return self.send(400, {"error": "invalid_grant",
                                           "error_description": "Unknown code."})
                if challenge_of(form.get("code_verifier", "")) != entry[0]:
                    return self.send(400, {"error": "invalid_grant",
                                           "error_description": "Wrong code verifier."})
                refresh = STATE.next_id("refresh-")
                STATE.refresh.add(refresh)
            elif grant == "refresh_token":
                refresh = form.get("refresh_token", "")
                if refresh not in STATE.refresh:
                    return self.send(400, {"error": "invalid_grant",
                                           "error_description": "Token has been revoked."})
            else:
                return self.send(400, {"error": "unsupported_grant_type"})
            STATE.grants[grant] += 1
            access = STATE.next_id("access-")
            STATE.access.add(access)
        answer = {"access_token": access, "token_type": "Bearer", "expires_in": 3600}
        if grant == "authorization_code":
            answer["refresh_token"] = refresh
        self.send(200, answer)

    # --- Google Photos
    def page(self, items, token, size):
        start = int(token) if token else 0
        size = min(int(size or 50), STATE.page_size)
        chunk = items[start:start + size]
        nxt = str(start + size) if start + size < len(items) else None
        return chunk, nxt

    def google_album_json(self, a):
        out = {"id": a["id"], "title": a["title"], "mediaItemsCount": str(len(a["items"]))}
        if a["items"]:
            out["coverPhotoBaseUrl"] = self.base() + "/pic/" + a["items"][0]
        return out

    def google_albums(self, q):
        with LOCK:
            chunk, nxt = self.page(STATE.albums, q.get("pageToken"), q.get("pageSize"))
            out = {"albums": [self.google_album_json(a) for a in chunk]}
        if nxt:
            out["nextPageToken"] = nxt
        self.send(200, out)

    def google_create_album(self):
        title = self.json_body().get("album", {}).get("title", "")
        with LOCK:
            a = STATE.new_album(title)
            self.send(200, self.google_album_json(a))

    def google_search(self):
        body = self.json_body()
        with LOCK:
            album = next((a for a in STATE.albums if a["id"] == body.get("albumId")), None)
            if not album:
                return self.send(400, {"error": {"code": 400, "message": "Invalid album ID."}})
            chunk, nxt = self.page(album["items"], body.get("pageToken"), body.get("pageSize"))
            items = [{"id": i, "filename": STATE.media[i]["filename"],
                      "description": STATE.media[i]["description"],
                      "baseUrl": self.base() + "/pic/" + i} for i in chunk]
        out = {"mediaItems": items}
        if nxt:
            out["nextPageToken"] = nxt
        self.send(200, out)

    def google_upload(self):
        if self.headers.get("X-Goog-Upload-Protocol") != "raw":
            self.body_bytes()
            return self.send(400, {"error": {"code": 400, "message": "raw uploads only"}})
        with LOCK:
            token = STATE.next_id("upload-")
        target = os.path.join(STATE.data_dir, token)
        if not self.body_to_file(target):
            return
        with LOCK:
            STATE.uploads[token] = target
        self.send(200, token, "text/plain")

    def google_batch_create(self):
        body = self.json_body()
        results = []
        with LOCK:
            album = next((a for a in STATE.albums if a["id"] == body.get("albumId")), None)
            if not album:
                return self.send(400, {"error": {"code": 400, "message": "Invalid album ID."}})
            for item in body.get("newMediaItems", []):
                simple = item.get("simpleMediaItem", {})
                f = STATE.uploads.pop(simple.get("uploadToken"), None)
                if not f:
                    results.append({"status": {"code": 3, "message": "Bad upload token."}})
                    continue
                mid = STATE.new_media(simple.get("fileName", ""), item.get("description", ""), f)
                album["items"].append(mid)
                results.append({"status": {"message": "Success"},
                                "mediaItem": {"id": mid, "filename": simple.get("fileName")}})
        self.send(200, {"newMediaItemResults": results})

    # --- Dropbox
    def arg(self):
        return json.loads(self.headers.get("Dropbox-API-Arg", "{}"))

    def db_space(self):
        self.body_bytes()
        self.send(200, {"used": 1234, "allocation": {".tag": "individual",
                                                     "allocated": 2147483648}})

    def db_list(self):
        body = self.json_body()
        root = body.get("path", "").lower()
        with LOCK:
            keys = sorted(k for k in STATE.dropbox
                          if k.startswith(root + "/") and (body.get("recursive") or
                                                           "/" not in k[len(root) + 1:]))
            listing = STATE.next_id("L")
            STATE.cursors[listing] = keys
        self.db_page(listing, 0)

    def db_continue(self):
        # A cursor names its listing and offset, and may be read again.
        listing, _, start = self.json_body().get("cursor", "").partition(":")
        if listing not in STATE.cursors or not start.isdigit():
            return self.send(409, {"error_summary": "reset/"})
        self.db_page(listing, int(start))

    def db_page(self, listing, start):
        with LOCK:
            keys = STATE.cursors[listing]
            chunk = keys[start:start + STATE.page_size]
            entries = [STATE.dropbox_entry(k) for k in chunk]
            more = start + STATE.page_size < len(keys)
        cursor = "%s:%d" % (listing, start + STATE.page_size)
        self.send(200, {"entries": entries, "cursor": cursor, "has_more": more})

    def db_link(self):
        key = self.json_body().get("path", "").lower()
        with LOCK:
            e = STATE.dropbox.get(key)
        if not e or e["folder"]:
            return self.send(409, {"error_summary": "path/not_found/"})
        self.send(200, {"metadata": STATE.dropbox_entry(key),
                        "link": self.base() + "/dl" + urllib.parse.quote(key)})

    def db_create_folder(self):
        path = self.json_body().get("path", "")
        with LOCK:
            if path.lower() in STATE.dropbox:
                return self.send(409, {"error_summary": "path/conflict/folder/"})
            STATE.put_dropbox(path, True, None)
            self.send(200, {"metadata": STATE.dropbox_entry(path.lower())})

    def store_upload(self, path, file):
        with LOCK:
            final = path
            n = 1
            while final.lower() in STATE.dropbox:  # mode add + autorename
                stem, dot, ext = path.rpartition(".")
                final = "%s (%d).%s" % (stem, n, ext) if dot and "/" not in ext else \
                    "%s (%d)" % (path, n)
                n += 1
            STATE.put_dropbox(final, False, file)
            return STATE.dropbox_entry(final.lower())

    def db_upload(self):
        arg = self.arg()
        if arg.get("mode") != "add" or not arg.get("autorename"):
            self.body_bytes()
            return self.send(400, {"error_summary": "expected mode add with autorename"})
        with LOCK:
            target = os.path.join(STATE.data_dir, STATE.next_id("dbx-"))
        open(target, "wb").close()
        if self.body_to_file(target):
            self.send(200, self.store_upload(arg["path"], target))

    def db_session_start(self):
        with LOCK:
            sid = STATE.next_id("session-")
            target = os.path.join(STATE.data_dir, sid)
            STATE.sessions[sid] = target
        open(target, "wb").close()
        if self.body_to_file(target):
            self.send(200, {"session_id": sid})

    def db_session_append(self):
        cursor = self.arg().get("cursor", {})
        target = STATE.sessions.get(cursor.get("session_id"))
        if not target or os.path.getsize(target) != cursor.get("offset"):
            self.body_bytes()
            return self.send(409, {"error_summary": "incorrect_offset/"})
        if self.body_to_file(target):
            self.send(200, "null")

    def db_session_finish(self):
        # The cursor's offset is what came before this call; its body is the last chunk.
        arg = self.arg()
        target = STATE.sessions.pop(arg.get("cursor", {}).get("session_id"), None)
        if not target or os.path.getsize(target) != arg["cursor"].get("offset"):
            self.body_bytes()
            return self.send(409, {"error_summary": "incorrect_offset/"})
        if self.body_to_file(target):
            self.send(200, self.store_upload(arg["commit"]["path"], target))

    def db_download(self):
        self.body_bytes()
        key = self.arg().get("path", "").lower()
        with LOCK:
            e = STATE.dropbox.get(key)
        if not e or e["folder"]:
            return self.send(409, {"error_summary": "path/not_found/"})
        self.send_file(e["file"])


def main():
    global STATE
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--config")
    ap.add_argument("--data")
    args = ap.parse_args()
    seed = {}
    if args.config:
        with open(args.config) as f:
            seed = json.load(f)
    # A folder given by the caller is the caller's to remove, even when this server is killed.
    owned = not args.data
    data_dir = tempfile.mkdtemp(prefix="fake-cloud-") if owned else args.data
    os.makedirs(data_dir, exist_ok=True)
    STATE = State(seed, data_dir)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        if owned:
            shutil.rmtree(data_dir, ignore_errors=True)


if __name__ == "__main__":
    STATE = None
    sys.exit(main())
