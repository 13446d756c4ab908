#!/usr/bin/python3
"""The browser of the tests: opens a page of vantoro-cloud's social service (sign-in, wall post,
app request), does on it what its environment says, follows the pages until one answers with a
vantoro:// link, and hands that link to the game as the desktop would:

    $VANTORO_OPENER_GAME open LINK --data-dir $VANTORO_OPENER_DATA_DIR $VANTORO_OPENER_GAME_ARGS

Usage: social_opener.py URL  (the game's "socialOpener" setting may name this file directly).

Environment (inherited from the game that runs it):
  VANTORO_OPENER_GAME         the vantoro program; unset or empty: print the link instead
  VANTORO_OPENER_DATA_DIR     the profile for --data-dir (needed with VANTORO_OPENER_GAME)
  VANTORO_OPENER_GAME_ARGS    more arguments for vantoro, split as a shell would (none runs)
  VANTORO_OPENER_ACCOUNT      sign-in: the account to pick, by id or exact name (default: the first)
  VANTORO_OPENER_NEW_ACCOUNT  sign-in: make an account with this name instead
  VANTORO_OPENER_ANSWER       "accept" (default) or "cancel"
  VANTORO_OPENER_RECIPIENTS   app requests to pick on the page: ids separated by "," (default:
                              the first friend offered)
  VANTORO_OPENER_LOG          a file to which each run appends one JSON line
                              {"url", "pages", "link", "status"} (tickets and codes masked)

Exit status: that of `vantoro open`; 0 after printing the link; 1 when no vantoro:// link was
reached; 2 when misused. Only Python's standard library: it runs with Debian's python3 alone.
"""
import html.parser
import json
import os
import re
import shlex
import subprocess
import sys
import urllib.error
import urllib.parse
import urllib.request

MAX_STEPS = 12
MAX_PAGE_BYTES = 1 << 20


class Page(html.parser.HTMLParser):
    """What the opener needs of a page: accounts, forms with their fields, links by id."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.accounts = []  # (id, name, href)
        self.forms = {}  # id -> {"action", "method", "fields": [(name, value)], "checkboxes": [value]}
        self.links = {}  # id -> href
        self._form = None
        self._account = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a" and "account" in (a.get("class") or "").split():
            self._account = [a.get("data-user-id", ""), "", a.get("href", "")]
        elif tag == "a" and a.get("id"):
            self.links[a["id"]] = a.get("href", "")
        elif tag == "form":
            self._form = {"action": a.get("action", ""), "method": (a.get("method") or "get").lower(),
                          "fields": [], "checkboxes": []}
            self.forms[a.get("id", "")] = self._form
        elif tag == "input" and self._form is not None:
            kind = (a.get("type") or "text").lower()
            if kind == "hidden":
                self._form["fields"].append((a.get("name", ""), a.get("value", "")))
            elif kind == "checkbox":
                self._form["checkboxes"].append(a.get("value", ""))

    def handle_endtag(self, tag):
        if tag == "a" and self._account is not None:
            self._account[1] = self._account[1].strip()
            self.accounts.append(tuple(self._account))
            self._account = None
        elif tag == "form":
            self._form = None

    def handle_data(self, data):
        if self._account is not None:
            self._account[1] += data


class _NoRedirects(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None  # every redirect comes back as an answer of its own


def fetch(url, form=None):
    """(status, location, body) of one request; a form makes it a POST."""
    opener = urllib.request.build_opener(_NoRedirects)
    data = urllib.parse.urlencode(form).encode() if form is not None else None
    request = urllib.request.Request(url, data=data, method="POST" if form is not None else "GET")
    try:
        # The cloud answers in its own time on a busy machine: minutes only stop a hung one.
        with opener.open(request, timeout=300) as answer:
            return answer.status, answer.headers.get("Location"), answer.read(MAX_PAGE_BYTES).decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        body = error.read(MAX_PAGE_BYTES).decode("utf-8", "replace")
        return error.code, error.headers.get("Location"), body


def masked(url):
    return re.sub(r"((?:^|[?&])(?:ticket|code)=)[^&]*", r"\1...", url)


def is_game_link(url):
    return url.lower().startswith("vantoro://")


def next_step(url, page, env):
    """The next request (url, form or None) a person following env's wishes would make."""
    cancel = env.get("VANTORO_OPENER_ANSWER", "accept") == "cancel"
    if "answer" in page.links and is_game_link(page.links["answer"]):
        return page.links["answer"], None
    if cancel and "cancel" in page.links:
        return urllib.parse.urljoin(url, page.links["cancel"]), None
    if page.accounts or "create" in page.forms:
        new_name = env.get("VANTORO_OPENER_NEW_ACCOUNT")
        if new_name:
            form = page.forms["create"]
            return urllib.parse.urljoin(url, form["action"]), form["fields"] + [("name", new_name)]
        wanted = env.get("VANTORO_OPENER_ACCOUNT")
        for user_id, name, href in page.accounts:
            if wanted in (None, "", user_id, name):
                return urllib.parse.urljoin(url, href), None
        raise LookupError("no account %r on the sign-in page" % wanted)
    if "confirm" in page.forms:
        form = page.forms["confirm"]
        fields = list(form["fields"])
        if form["checkboxes"]:
            chosen = [r for r in env.get("VANTORO_OPENER_RECIPIENTS", "").split(",") if r]
            missing = [r for r in chosen if r not in form["checkboxes"]]
            if missing:
                raise LookupError("the page offers no friend %s" % ",".join(missing))
            fields += [("to", r) for r in (chosen or form["checkboxes"][:1])]
        return urllib.parse.urljoin(url, form["action"]), fields
    if "cancel" in page.links:
        return urllib.parse.urljoin(url, page.links["cancel"]), None
    raise LookupError("the page at %s offers nothing to do" % masked(url))


def follow(url, env, pages):
    """The vantoro:// link the pages lead to from url."""
    form = None
    for _ in range(MAX_STEPS):
        if is_game_link(url):
            return url
        pages.append(masked(url))
        status, location, body = fetch(url, form)
        if status in (301, 302, 303, 307, 308) and location:
            url, form = urllib.parse.urljoin(url, location), None
            continue
        if status != 200:
            raise LookupError("%s answered %d" % (masked(url), status))
        page = Page()
        page.feed(body)
        url, form = next_step(url, page, env)
    raise LookupError("no vantoro:// link after %d pages" % MAX_STEPS)


def main(argv, env):
    if len(argv) != 2:
        print("usage: social_opener.py URL", file=sys.stderr)
        return 2
    game, data_dir = env.get("VANTORO_OPENER_GAME"), env.get("VANTORO_OPENER_DATA_DIR")
    if game and not data_dir:
        print("social_opener.py: VANTORO_OPENER_DATA_DIR is needed with VANTORO_OPENER_GAME", file=sys.stderr)
        return 2
    pages, link, status = [], None, 1
    try:
        link = follow(argv[1], env, pages)
    except (LookupError, OSError, ValueError) as problem:
        print("social_opener.py: %s" % problem, file=sys.stderr)
    if link is not None:
        if game:
            command = [game, "open", link, "--data-dir", data_dir] + shlex.split(env.get("VANTORO_OPENER_GAME_ARGS", ""))
            status = subprocess.run(command, check=False).returncode
        else:
            print(link)
            status = 0
    if env.get("VANTORO_OPENER_LOG"):
        with open(env["VANTORO_OPENER_LOG"], "a", encoding="utf-8") as log:
            log.write(json.dumps({"url": masked(argv[1]), "pages": pages,
                                  "link": masked(link) if link else None, "status": status}) + "\n")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv, os.environ))
