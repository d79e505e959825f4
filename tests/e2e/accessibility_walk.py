#!/usr/bin/python3
"""Reads and drives Tarvelo over AT-SPI, as a screen reader does: finds the app on the
accessibility bus, checks what each screen says, presses controls through their actions, and
listens to the focus events that Tab moves raise. Prints one line per check; exits 1 if any
check failed.

    accessibility_walk.py PID PICTURE WINDOW
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures += 1
    return ok


def find_app(pid, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application leaving the bus as we look
                pass
        time.sleep(0.2)
    return None


def descendants(node, wanted):
    """Every showing descendant for which wanted(node) holds, in tree order."""
    found = []

    def walk(n):
        for child in n:
            if child is None:
                continue
            states = child.getState()
            if not states.contains(pyatspi.STATE_SHOWING):
                continue
            if wanted(child):
                found.append(child)
            walk(child)

    walk(node)
    return found


def wait_for(app, wanted, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        found = descendants(app, wanted)
        if found:
            return found
        time.sleep(0.2)
    return []


def named(role, name):
    return lambda n: n.getRole() == role and n.name == name


def press(node):
    """Presses node through its own action, as a screen reader's activate command does."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, action_name in enumerate(names):
        if action_name.lower() in ("press", "click", "activate"):
            return action.doAction(i)
    check(False, "%s offers a press action (it offers %s)" % (node.name, names))
    return False


def list_items(lst):
    return [child for child in lst if child.getRole() == pyatspi.ROLE_LIST_ITEM]


def main():
    pid = int(sys.argv[1])
    app = find_app(pid)
    if not check(app is not None, "the app is on the accessibility bus"):
        return 1

    # Welcome: two buttons.
    buttons = wait_for(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    names = sorted(b.name for b in buttons)
    check(names == ["Comprar", "Vender"], "welcome offers two buttons: %s" % names)
    buy = [b for b in buttons if b.name == "Comprar"]
    if not check(bool(buy), "Comprar is there"):
        return 1
    press(buy[0])

    # Catalog: a list of six named stores, each with its description, each with an action.
    stores = wait_for(app, named(pyatspi.ROLE_LIST, "Tiendas"))
    if not check(bool(stores), "Comprar opened a list named Tiendas"):
        return 1
    items = list_items(stores[0])
    check(len(items) == 6, "the list holds six stores (%d)" % len(items))
    store_names = [i.name for i in items]
    check(store_names[3:4] == ["MorvaneShoes"], "the fourth store is MorvaneShoes: %s" % store_names)
    check(all(i.name for i in items), "every store is named")
    check(all(i.description for i in items), "every store is described")
    morvane = [i for i in items if i.name == "MorvaneShoes"]
    if not check(bool(morvane), "MorvaneShoes is in the list"):
        return 1
    check(morvane[0].description == "La mejor tienda del mundo",
          "MorvaneShoes is described: %r" % morvane[0].description)
    press(morvane[0])

    # Profile: its name, description, "Contactar", and five products with prices.
    heading = wait_for(app, lambda n: n.getRole() == pyatspi.ROLE_LABEL and n.name == "MorvaneShoes")
    check(bool(heading), "the profile names the store")
    check(bool(descendants(app, lambda n: n.name == "La mejor tienda del mundo")),
          "the profile shows the store's description")
    check(bool(descendants(app, named(pyatspi.ROLE_PUSH_BUTTON, "Contactar"))),
          "the profile offers Contactar")
    products = descendants(app, named(pyatspi.ROLE_LIST, "Productos Disponibles"))
    if check(bool(products), "a list named Productos Disponibles"):
        items = list_items(products[0])
        check(len(items) == 5, "five products (%d)" % len(items))
        for n, item in enumerate(items, start=1):
            price = "$%d.99" % (n * 10 - 1)
            check(item.name == "Producto %d" % n and price in item.description,
                  "product %d: %r, %r" % (n, item.name, item.description))

    # Back to the catalog and again to the welcome screen, through the back control.
    for screen in ("catalog", "welcome"):
        back = descendants(app, named(pyatspi.ROLE_PUSH_BUTTON, "Atrás"))
        if not check(bool(back), "the %s is reached through Atrás" % screen):
            return 1
        press(back[0])
        time.sleep(0.6)

    # Sell form: fields named by their labels; Tab moves the focus, and each move is announced.
    sell = wait_for(app, named(pyatspi.ROLE_PUSH_BUTTON, "Vender"))
    if not check(bool(sell), "back on the welcome screen"):
        return 1
    press(sell[0])
    fields = wait_for(app, lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY))
    field_names = [f.name for f in fields]
    check(field_names == ["Nombre del producto", "Descripción", "Precio"],
          "the form's fields are named by their labels: %s" % field_names)
    picture = descendants(app, lambda n: n.name == "Agregar Imagen")
    check(bool(picture), "the picture area says what it is for")
    check(bool(descendants(app, named(pyatspi.ROLE_PUSH_BUTTON, "Publicar Producto"))),
          "the form offers Publicar Producto")

    announced = []

    def on_focus(event):
        if event.detail1 == 1:
            announced.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    keys = ["Tab"] * 5

    def next_key():
        if keys:
            subprocess.run(["xdotool", "key", keys.pop(0)], check=False)
            return True
        GLib.timeout_add(800, lambda: pyatspi.Registry.stop())
        return False

    GLib.timeout_add(400, next_key)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    for name in ("Nombre del producto", "Descripción", "Precio", "Publicar Producto"):
        check(name in announced, "Tab reaches %s and it is announced" % name)
    order = [n for n in announced if n in ("Nombre del producto", "Descripción", "Precio")]
    check(order[:3] == ["Nombre del producto", "Descripción", "Precio"],
          "in the form's order: %s" % announced)

    # The picture area, pressed, opens the file dialog; once a picture is chosen there, the
    # area says which file it shows.
    if picture:
        press(picture[0])
        dialog = None
        end = time.time() + 10
        while not dialog and time.time() < end:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                    "--class", "."], capture_output=True, text=True).stdout
            others = [w for w in found.split() if w != sys.argv[3]]
            dialog = others[0] if others else None
            time.sleep(0.2)
        if check(dialog is not None, "the picture area opened a file dialog"):
            time.sleep(1)
            # Without a window manager nothing gives the dialog the keyboard.
            subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=False)
            subprocess.run(["xdotool", "type", "--delay", "10", sys.argv[2]], check=False)
            subprocess.run(["xdotool", "key", "Return"], check=False)
            name = "Imagen del producto: " + sys.argv[2].rsplit("/", 1)[-1]
            shown = wait_for(app, lambda n: n.name == name)
            check(bool(shown), "the picture area says which file it shows")
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        sys.exit(print(__doc__.strip()))
    sys.exit(main())
