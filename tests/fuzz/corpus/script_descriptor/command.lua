local t = {}
for i = 1, 20 do t[#t + 1] = { id = "p" .. i, kind = (i % 2 == 0) and "boolean" or "layer" } end
return { kind = "command", extension = "../../etc", params = t }
