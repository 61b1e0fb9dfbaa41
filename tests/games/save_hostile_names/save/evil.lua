-- Copied beside a save by a player: never the game's code.
marker = "evil ran"
