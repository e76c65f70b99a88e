"""The environment the program is started with by the GUI tests and the cold-start benchmark:
every address on the stand-in, and every folder the program or its web view writes inside the
run's own temporary folder. Kept free of the accessibility modules so the benchmark needs none."""

import os


def program_environment(standin_base, temp_dir):
    env = dict(os.environ)
    env.update({
        # The result page goes to the runtime folder: the run's own (mkdtemp made it 0700).
        "XDG_RUNTIME_DIR": temp_dir,
        "TMPDIR": temp_dir,
        "PINLAN_GATEWAY_URL": standin_base + "/router/rest",
        "PINLAN_PICTURE_BASE": standin_base,
        "PINLAN_CHAT_BASE": standin_base,
        "PINLAN_NOTICE_URL": standin_base + "/notice.html",
        "PINLAN_DOWNLOAD_URL": standin_base + "/pinlan.exe",
        "PINLAN_FORUM_URL": standin_base + "/forum/",
        # The web view's caches and the settings go with the run, not into the user's home.
        "XDG_CACHE_HOME": os.path.join(temp_dir, ".cache"),
        "XDG_DATA_HOME": os.path.join(temp_dir, ".local"),
        "XDG_CONFIG_HOME": os.path.join(temp_dir, ".config"),
        "MESA_SHADER_CACHE_DISABLE": "true",
    })
    # The user's open-platform credentials come from the run alone, never from the caller.
    for name in ("PINLAN_APP_KEY", "PINLAN_APP_SECRET", "PINLAN_PID"):
        env.pop(name, None)
    return env
