#!/usr/bin/python3
"""A gateway in front of vantoro-cloud, as a proxy or load balancer between the game and its cloud
stands: every request goes on to the cloud as it came (signed headers and body untouched), unless
a rule answers it first for the operation it is. Each request's operation is told apart as the
cloud's services tell theirs: the token-vending server's and the push relay's by their path, the
database's by X-Amz-Target, the message queues' by their form's Action.

Usage: cloud_gateway.py CLOUD_PORT RULES_FILE SEEN_FILE
It listens on a free port of 127.0.0.1 and prints that port on a line of its own. RULES_FILE (read
again whenever it changes; absent: no rule) holds a JSON list of rules, the first that matches a
request applies:
  {"service": "database", "operation": "PutItem", "action": "status", "status": 503,
   "body": "...", "type": "text/html"}
  "action": "status" (that answer), "drop" (the connection closed, no answer), "hang" (no answer
  ever, the connection held open). A rule without "operation" applies to every operation of its
  service; one with "path" only to requests whose path starts with it (a service's address given
  to one game with a path of its own, so that one gateway answers many games each its own way).
SEEN_FILE gets a line "SERVICE<TAB>OPERATION<TAB>ANSWER" for each request (ANSWER: the status
the game got; "by rule " and the rule's status, "drop" or "hang" when a rule answered it)."""
import http.client
import http.server
import json
import os
import socket
import sys
import threading
import time
import urllib.parse

cloud_port, rules_file, seen_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]
lock = threading.Lock()
rules_read = {"mtime": None, "rules": []}


def rules():
    try:
        mtime = os.stat(rules_file).st_mtime_ns
    except OSError:
        return []
    with lock:
        if mtime != rules_read["mtime"]:
            try:
                with open(rules_file) as f:
                    rules_read["rules"] = json.load(f)
                rules_read["mtime"] = mtime
            except (OSError, ValueError):
                pass  # written as we read: the next request reads it again
        return rules_read["rules"]


def seen(service, operation, answer):
    with lock, open(seen_file, "a") as f:
        f.write("%s\t%s\t%s\n" % (service, operation, answer))


def operation_of(method, path, headers, body):
    """The service and operation of a request, as the cloud's services tell them apart."""
    route = urllib.parse.urlsplit(path).path
    if route in ("/registerdevice", "/gettoken"):
        return "token vending", route
    if route.startswith("/push/"):
        return "push relay", route
    target = headers.get("X-Amz-Target", "")
    if target.startswith("DynamoDB_"):
        return "database", target.partition(".")[2]
    if method == "POST" and "x-www-form-urlencoded" in headers.get("Content-Type", ""):
        form = urllib.parse.parse_qs(body.decode("utf-8", "replace"))
        form.update(urllib.parse.parse_qs(urllib.parse.urlsplit(path).query))
        if "Action" in form:
            return "queue", form["Action"][0]
    return "", route


class Gateway(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def any(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        body = self.rfile.read(length) if length else b""
        service, operation = operation_of(self.command, self.path, self.headers, body)
        for rule in rules():
            if rule.get("service") != service or rule.get("operation", operation) != operation:
                continue
            if not self.path.startswith(rule.get("path", "")):
                continue
            action = rule.get("action", "status")
            seen(service, operation, "by rule " + (action if action != "status" else str(rule.get("status"))))
            if action == "drop":
                self.close_connection = True
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return
            if action == "hang":
                while True:
                    time.sleep(3600)
            return self.answer(rule.get("status", 500), rule.get("body", ""), rule.get("type", "text/plain"))
        try:
            cloud = http.client.HTTPConnection("127.0.0.1", cloud_port, timeout=120)
            cloud.putrequest(self.command, self.path, skip_host=True, skip_accept_encoding=True)
            for name, value in self.headers.items():
                if name.lower() not in ("content-length", "connection", "transfer-encoding"):
                    cloud.putheader(name, value)
            cloud.putheader("Content-Length", str(len(body)))
            cloud.endheaders(body)
            answer = cloud.getresponse()
            data = answer.read()
        except (OSError, http.client.HTTPException):
            seen(service, operation, "502")
            return self.answer(502, "", "text/plain")
        seen(service, operation, str(answer.status))
        self.send_response(answer.status)
        for name, value in answer.getheaders():
            if name.lower() not in ("content-length", "connection", "transfer-encoding", "date", "server"):
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_DELETE = any

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, socket.timeout):
            pass  # the game gave up on its request


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


server = Server(("127.0.0.1", 0), Gateway)
print(server.server_address[1], flush=True)
server.serve_forever()
