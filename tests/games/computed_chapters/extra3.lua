-- The extras of chapter 3, included by a name the story computes.
extras_of = 3
