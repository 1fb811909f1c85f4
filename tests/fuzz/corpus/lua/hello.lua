-- A first script for the engine console:
--   Script_Execute scripts/hello.lua
-- Console_Print prints strings and numbers as they are, with no line break
-- of its own.

Console_Print("Hello from ", _VERSION, "!\n")

local sum = 0
for i = 1, 10 do
    sum = sum + i
end
Console_Print("1 + 2 + ... + 10 = ", sum, "\n")

local side = 3
Console_Print("The diagonal of a ", side, " x ", side, " square is ", side * math.sqrt(2), "\n")
